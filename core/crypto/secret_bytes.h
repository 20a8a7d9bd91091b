// Owned secret bytes, wiped when dropped.
#pragma once

#include "wire/bytes.h"

#include <sodium.h>

namespace kiveta::core {

// Holds a byte buffer and zeroes it before it is released or replaced. Each copy owns and wipes
// its own buffer. Declaring the copy operations leaves the class without moves, so std::move
// copies and the source keeps its bytes until it is destroyed.
class SecretBytes
{
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t size)
        : m_bytes(size)
    {}
    explicit SecretBytes(ByteView bytes)
        : m_bytes(bytes.begin(), bytes.end())
    {}
    ~SecretBytes() { wipe(); }
    SecretBytes(const SecretBytes &other)
        : m_bytes(other.m_bytes)
    {}
    SecretBytes &operator=(const SecretBytes &other)
    {
        if (this != &other) {
            // Must precede the assignment, which may free the old buffer while the secret is still
            // in it.
            wipe();
            m_bytes = other.m_bytes;
        }
        return *this;
    }

    std::uint8_t *data() { return m_bytes.data(); }
    const std::uint8_t *data() const { return m_bytes.data(); }
    std::size_t size() const { return m_bytes.size(); }
    ByteView view() const { return ByteView(m_bytes); }
    Bytes copy() const { return m_bytes; }

private:
    void wipe()
    {
        if (!m_bytes.empty())
            sodium_memzero(m_bytes.data(), m_bytes.size());
    }

    Bytes m_bytes;
};

} // namespace kiveta::core
