/*
 * Keeps one byte string encrypted on disk and reads it back. The sealed layout is nonce,
 * ciphertext, tag; save and load must agree on it and pass the same key and associated data, or
 * the record does not open. A load passes through a size check, decryption and a final resize,
 * while a save encrypts fully in memory before it touches the disk. Failing system calls and
 * failed decryption surface as MlsError.
 */
#include "state_store.h"

#include "errors.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace kiveta::mls {

namespace {
[[noreturn]] void ioFailure(const std::string &what, const std::string &path)
{
    throw MlsError("state file " + what + " failed for " + path + ": " + std::strerror(errno));
}

void writeAll(int fd, const Bytes &data, const std::string &path)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const auto n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ioFailure("write", path);
        }
        // A write may accept fewer bytes than asked: if 60 of 100 go through, the next call sends
        // 40 from offset 60.
        done += static_cast<std::size_t>(n);
    }
}
} // namespace

SealedStateFile::SealedStateFile(std::string path, Bytes key)
    : m_path(std::move(path))
    , m_key(std::move(key))
{
    // The cipher functions take the key as a bare pointer without a length, so a shorter key would
    // be read past its end.
    if (m_key.size() != crypto_aead_xchacha20poly1305_ietf_KEYBYTES)
        throw MlsError("state key must be 32 bytes");
    // sodium_init returns 1 when the library is already initialised, so a second object passes
    // this test.
    if (sodium_init() < 0)
        throw MlsError("libsodium init failed");
}

std::optional<Bytes> SealedStateFile::load()
{
    std::ifstream in(m_path, std::ios::binary);
    if (!in)
        return std::nullopt;
    const Bytes sealed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr auto kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    constexpr auto kTag = crypto_aead_xchacha20poly1305_ietf_ABYTES;
    // The smallest record is 24 + 16 = 40 bytes, an empty plaintext. Anything shorter would make
    // the unsigned subtraction below wrap to a huge size.
    if (sealed.size() < kNonce + kTag)
        throw MlsError("state file is truncated: " + m_path);
    Bytes plain(sealed.size() - kNonce - kTag);
    unsigned long long size = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            plain.data(), &size, nullptr, sealed.data() + kNonce, sealed.size() - kNonce,
            reinterpret_cast<const unsigned char *>(kRecordKind.data()), kRecordKind.size(),
            sealed.data(), m_key.data()) != 0)
        throw MlsError("state file does not open with this key: " + m_path);
    plain.resize(size);
    return plain;
}

void SealedStateFile::save(const Bytes &state)
{
    constexpr auto kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    Bytes sealed(kNonce + state.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
    // The key stays the same from save to save, so each one needs its own nonce; load reads it
    // back from the front of the record.
    randombytes_buf(sealed.data(), kNonce);
    unsigned long long size = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        sealed.data() + kNonce, &size, state.data(), state.size(),
        reinterpret_cast<const unsigned char *>(kRecordKind.data()), kRecordKind.size(), nullptr,
        sealed.data(), m_key.data());
    const auto tmp = m_path + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        ioFailure("open", tmp);
    try {
        writeAll(fd, sealed, tmp);
        // The data must reach the disk before the rename, or a crash could leave the real name on
        // an incomplete file.
        if (::fsync(fd) != 0)
            ioFailure("sync", tmp);
    } catch (...) {
        ::close(fd);
        // The message was built from errno before close could change it. The close below runs only
        // when nothing was thrown.
        throw;
    }
    if (::close(fd) != 0)
        ioFailure("close", tmp);
    if (::rename(tmp.c_str(), m_path.c_str()) != 0)
        ioFailure("rename", m_path);
}

} // namespace kiveta::mls
