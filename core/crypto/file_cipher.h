// Attachment file encryption: secretstream chunks under a fresh key per file, with constant
// memory. Output goes to "<target>.tmp" and is renamed into place only when complete.
#pragma once

#include "wire/bytes.h"

#include <cstdint>
#include <string>

namespace kiveta::core {

class FileCipher
{
public:
    static constexpr std::size_t kKeyBytes = 32;
    static constexpr std::size_t kChunkBytes = 64 * 1024;

    // Returns the new file key; throws CoreFailure.
    static Bytes encrypt(const std::string &sourcePath, const std::string &targetPath);
    static void decrypt(const std::string &encryptedPath, const std::string &plainPath,
                        ByteView key);
    // The size of the encrypted file of a plain file of `plainSize` bytes.
    static std::int64_t encryptedSize(std::int64_t plainSize);
    // Decrypts the complete chunks among the first `available` bytes of an encrypted file of
    // `total` bytes that is still being written (a download), from where `resume` stands (empty
    // at the start), appending to "<plainPath>.tmp". Returns where the next call resumes, or
    // nothing once the last chunk is checked and the plain file renamed into place. On a failure
    // the temporary is removed. The resume point holds the stream state: treat it as the key.
    static Bytes decryptPart(const std::string &encryptedPath, const std::string &plainPath,
                             ByteView key, ByteView resume, std::int64_t available,
                             std::int64_t total);
};

} // namespace kiveta::core
