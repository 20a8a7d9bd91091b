// argon2id over a password, split into two independent keys: authKey goes to the server, so
// envelopeKey must not be derivable from it.
#pragma once

#include "wire/records.h"

#include <cstdint>
#include <string_view>
#include <variant>

namespace kiveta::core {

struct Argon2Parameters
{
    std::uint32_t memoryKiB = 0;
    std::uint32_t iterations = 0;
    std::uint32_t parallelism = 0;
    std::uint32_t length = 0;
};

class PasswordKeyDeriver
{
public:
    static constexpr std::size_t kSaltBytes = 16;

    enum class Failure { BadParams, Hashing };

    static bool acceptable(const Argon2Parameters &parameters, std::size_t saltSize);
    // The keys are `length` bytes each.
    static std::variant<PasswordKeys, Failure> derive(std::string_view password, ByteView salt,
                                                      const Argon2Parameters &parameters);
};

} // namespace kiveta::core
