// Attachment file encryption: secretstream chunks under a fresh key per file, with constant
// memory. Output goes to "<target>.tmp" and is renamed into place only when complete.
#pragma once

#include "wire/bytes.h"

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
};

} // namespace kiveta::core
