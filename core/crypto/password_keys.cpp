/*
 * Turns a password into two keys with one slow argon2id run followed by two fast hashes. derive
 * turns away parameters that acceptable rejects before it hashes anything, so a bad set costs no
 * memory or time.
 */
#include "crypto/password_keys.h"

#include "crypto/secret_bytes.h"

#include <argon2.h>
#include <sodium.h>

namespace kiveta::core {

namespace {

// The two labels must stay different, or both keys would be equal; changing either one changes the
// key a password gives.
constexpr std::string_view kAuthLabel = "kiveta.auth-key.v1";
constexpr std::string_view kEnvelopeLabel = "kiveta.envelope-key.v1";

Bytes keyedHash(const SecretBytes &key, std::string_view label, std::size_t length)
{
    Bytes out(length);
    // The label is the message and the argon2id output is the BLAKE2b key.
    crypto_generichash(out.data(), out.size(), reinterpret_cast<const std::uint8_t *>(label.data()),
                       label.size(), key.data(), key.size());
    return out;
}

} // namespace

bool PasswordKeyDeriver::acceptable(const Argon2Parameters &p, std::size_t saltSize)
{
    // Bounds are inclusive: 65536 to 262144 KiB is 64 to 256 MiB.
    return p.length == 32 && p.memoryKiB >= 65536 && p.memoryKiB <= 262144 && p.iterations >= 3 &&
           p.iterations <= 10 && p.parallelism >= 1 && p.parallelism <= 4 && saltSize == kSaltBytes;
}

std::variant<PasswordKeys, PasswordKeyDeriver::Failure>
PasswordKeyDeriver::derive(std::string_view password, ByteView salt, const Argon2Parameters &p)
{
    if (!acceptable(p, salt.size()))
        return Failure::BadParams;
    // Wiped on each way out, the failed one included.
    SecretBytes output(p.length);
    int status =
        argon2id_hash_raw(p.iterations, p.memoryKiB, p.parallelism, password.data(),
                          password.size(), salt.data(), salt.size(), output.data(), output.size());
    if (status != ARGON2_OK)
        return Failure::Hashing;
    return PasswordKeys{keyedHash(output, kAuthLabel, p.length),
                        keyedHash(output, kEnvelopeLabel, p.length)};
}

} // namespace kiveta::core
