/*
 * Resolves handle arguments through the registry and releases, once for each handle taken, the
 * count that came with it.
 */
#include "api/call.h"

namespace kiveta::core {

std::shared_ptr<void> Call::takeHandle(HandleType type)
{
    std::uint64_t address = m_reader.readUint64();
    std::shared_ptr<void> object = HandleRegistry::instance().find(type, address);
    if (!object)
        throw CoreFailure(std::string("the argument is not a live ") + handleTypeName(type) +
                          " handle");
    m_taken.emplace_back(type, address);
    return object;
}

void Call::finish()
{
    for (auto [type, address] : m_taken)
        HandleRegistry::instance().release(type, address);
    // Emptied so that the destructor's finish() releases nothing twice.
    m_taken.clear();
}

} // namespace kiveta::core
