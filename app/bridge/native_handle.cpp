/*
 * Keeps one native strong count tied to one C++ object. An engaged address means that a count is
 * owed; moving hands the address on and empties the source, so release finds nothing to do there.
 */
#include "app/bridge/native_handle.h"

#include <utility>

namespace kiveta {

namespace {
void *pointerOf(std::uint64_t address)
{
    return reinterpret_cast<void *>(std::uintptr_t(address));
}
} // namespace

// Takes over a count the caller already holds; retain is not called here.
NativeHandle::NativeHandle(std::uint64_t address, HandleTypeExports exports)
    : m_address(address)
    , m_exports(exports)
{}

// Moving a std::optional leaves the source engaged, so the address is exchanged for none;
// otherwise both handles would release it.
NativeHandle::NativeHandle(NativeHandle &&other) noexcept
    : m_address(std::exchange(other.m_address, std::nullopt))
    , m_exports(other.m_exports)
    , m_nativeSize(other.m_nativeSize)
{}

NativeHandle &NativeHandle::operator=(NativeHandle &&other) noexcept
{
    // Without this check a self-move would release the count and lose the address.
    if (this != &other) {
        release();
        m_address = std::exchange(other.m_address, std::nullopt);
        m_exports = other.m_exports;
        m_nativeSize = other.m_nativeSize;
    }
    return *this;
}

NativeHandle::~NativeHandle()
{
    release();
}

void NativeHandle::release()
{
    if (m_address)
        m_exports.release(pointerOf(*std::exchange(m_address, std::nullopt)));
}

} // namespace kiveta
