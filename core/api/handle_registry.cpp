/*
 * Keeps shared ownership of native objects in a map keyed by their address, with a count that the
 * host raises and lowers. One mutex guards the map, and an address only matches together with the
 * type it was added under. Objects are destroyed after the mutex is released, so a slow destructor
 * does not hold up other lookups.
 */
#include "api/handle_registry.h"

namespace kiveta::core {

HandleRegistry &HandleRegistry::instance()
{
    // Never destroyed: worker threads may still run calls while the process exits.
    static HandleRegistry *registry = new HandleRegistry;
    return *registry;
}

std::uint64_t HandleRegistry::add(HandleType type, std::shared_ptr<void> object)
{
    // Read before the pointer is moved into the entry, since the moved-from pointer would give 0.
    auto address = std::uint64_t(reinterpret_cast<std::uintptr_t>(object.get()));
    std::lock_guard lock(m_mutex);
    m_entries[address] = Entry{type, 1, std::move(object)};
    return address;
}

bool HandleRegistry::retain(HandleType type, std::uint64_t address)
{
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(address);
    if (it == m_entries.end() || it->second.type != type)
        return false;
    ++it->second.count;
    return true;
}

bool HandleRegistry::release(HandleType type, std::uint64_t address)
{
    // Declared outside the locked block so that the last reference outlives the lock.
    std::shared_ptr<void> last;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(address);
        if (it == m_entries.end() || it->second.type != type)
            return false;
        if (--it->second.count == 0) {
            last = std::move(it->second.object);
            m_entries.erase(it);
        }
    }
    // The object closes its files outside the lock.
    last.reset();
    return true;
}

std::shared_ptr<void> HandleRegistry::find(HandleType type, std::uint64_t address)
{
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(address);
    if (it == m_entries.end() || it->second.type != type)
        return nullptr;
    // Returns a shared owner, so an object in use survives a release of its last count until the
    // caller lets go.
    return it->second.object;
}

void HandleRegistry::closeAll()
{
    // The swap empties the registry under the lock, and the objects are destroyed when this local
    // map goes out of scope, after the unlock. An object still held through find() lives on until
    // that holder drops it.
    std::unordered_map<std::uint64_t, Entry> entries;
    {
        std::lock_guard lock(m_mutex);
        entries.swap(m_entries);
    }
}

std::int32_t HandleRegistry::strongCount(std::uint64_t address)
{
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(address);
    return it == m_entries.end() ? 0 : std::int32_t(it->second.count);
}

} // namespace kiveta::core
