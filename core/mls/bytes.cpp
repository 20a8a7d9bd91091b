/*
 * Converts byte strings to and from hex and compares secrets without leaking where they differ.
 * toHex writes lowercase, while fromHex takes either case and throws MlsError on other characters
 * or an odd length.
 */
#include "bytes.h"

#include "errors.h"

#include <openssl/crypto.h>

namespace kiveta::mls {

std::string toHex(const Bytes &bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0f]);
    }
    return out;
}

Bytes fromHex(std::string_view hex)
{
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        throw MlsError("invalid hex digit");
    };
    if (hex.size() % 2 != 0)
        throw MlsError("odd hex length");
    Bytes out(hex.size() / 2);
    // The first digit is the high half: "3f" gives 3 << 4 | 15 = 63.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
    return out;
}

bool equalConstantTime(const Bytes &a, const Bytes &b)
{
    // Just the contents are compared in constant time; a length mismatch returns at once.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace kiveta::mls
