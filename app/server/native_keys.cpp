/*
 * Fills a table of callables that forward to the bridge functions of the same names, moving their
 * byte arrays and strings along.
 */
#include "app/server/native_keys.h"

#include "app/bridge/core_functions.h"

namespace kiveta {

NativeKeys nativeCoreKeys()
{
    NativeKeys keys;
    keys.newSecretKey = [] { return kiveta::newSecretKey(); };
    keys.publicKeyOf = [](QByteArray secretKey) { return kiveta::publicKeyOf(std::move(secretKey)); };
    keys.signWithKey = [](QByteArray secretKey, QByteArray message) {
        return kiveta::signWithKey(std::move(secretKey), std::move(message));
    };
    // The parameters were checked against their bounds before they get here.
    keys.deriveArgon2Keys = [](QString password, QByteArray salt, qint64 memoryKiB, qint64 iterations,
                               qint64 parallelism, qint64 length) {
        // These casts keep only the low 32 bits: 4294967297 would arrive as 1 and not as an error,
        // so callers must have checked the ranges.
        return kiveta::deriveArgon2Keys(std::move(password), std::move(salt), std::uint32_t(memoryKiB),
                                        std::uint32_t(iterations), std::uint32_t(parallelism),
                                        std::uint32_t(length));
    };
    return keys;
}

} // namespace kiveta
