// Byte strings of the MLS layer. Every buffer is wiped when it is freed, so key material that
// passes through a vector never lingers in freed heap memory.
#pragma once

#include <openssl/crypto.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kiveta::mls {

template<class T>
struct WipingAllocator
{
    using value_type = T;
    WipingAllocator() noexcept = default;
    template<class U>
    WipingAllocator(const WipingAllocator<U> &) noexcept
    {}
    T *allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T *p, std::size_t n) noexcept
    {
        OPENSSL_cleanse(p, n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    template<class U>
    bool operator==(const WipingAllocator<U> &) const noexcept
    {
        return true;
    }
};

using Bytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

inline Bytes toBytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

inline Bytes concat(const Bytes &a, const Bytes &b)
{
    Bytes out(a);
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

std::string toHex(const Bytes &bytes);
Bytes fromHex(std::string_view hex);

// Constant-time comparison for MACs and secrets.
bool equalConstantTime(const Bytes &a, const Bytes &b);

} // namespace kiveta::mls
