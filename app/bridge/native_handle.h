#pragma once
// An opaque handle to an object inside the native core. The handle owns one native strong count
// and gives it back exactly once, when it is destroyed; a moved-from handle is disposed and
// refused by every call. Owners share a handle by reference and never copy it.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kiveta {

// The strong-count exports of one handle type.
struct HandleTypeExports
{
    void (*retain)(void *) = nullptr;
    void (*release)(void *) = nullptr;
};

class NativeHandle
{
public:
    NativeHandle(std::uint64_t address, HandleTypeExports exports);
    NativeHandle(NativeHandle &&other) noexcept;
    NativeHandle &operator=(NativeHandle &&other) noexcept;
    NativeHandle(const NativeHandle &) = delete;
    NativeHandle &operator=(const NativeHandle &) = delete;
    ~NativeHandle();

    // None once disposed.
    std::optional<std::uint64_t> address() const { return m_address; }
    // What the library reported the object to weigh, in bytes.
    std::int32_t nativeSize() const { return m_nativeSize; }
    void setNativeSize(std::int32_t size) { m_nativeSize = size; }
    const HandleTypeExports &exports() const { return m_exports; }

private:
    void release();

    std::optional<std::uint64_t> m_address;
    HandleTypeExports m_exports;
    std::int32_t m_nativeSize = 0;
};

// A handle passed to a call: its address, or none for a disposed handle, which the call refuses
// before it allocates anything. The count the library gets is taken only right before dispatch.
template<typename Handle>
struct HandleArgument
{
    using Type = Handle;
    std::optional<std::uint64_t> address;
    HandleTypeExports exports;
};

template<typename Handle>
HandleArgument<Handle> handleArgument(const Handle &handle)
{
    return {handle.native().address(), handle.native().exports()};
}

} // namespace kiveta
