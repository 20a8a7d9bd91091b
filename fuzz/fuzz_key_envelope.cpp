// Opens arbitrary bytes as key envelopes, both as sealed envelopes and as the contents inside a
// correctly sealed one, so the contents decoder is reached past authentication.
#include "archive/archive_crypto.h"
#include "crypto/sealer.h"

#include <sodium.h>

#include <cstdlib>

using kiveta::core::ArchiveCrypto;
using kiveta::core::Bytes;
using kiveta::core::ByteView;
using kiveta::core::Sealer;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    return sodium_init() < 0 ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const Bytes kKey(32, 0x44);
    ByteView input(data, size);
    ArchiveCrypto::openEnvelope(kKey, input);

    Bytes sealed = Sealer::seal(kKey, Sealer::label(Sealer::kKeyEnvelope), input);
    auto contents = ArchiveCrypto::openEnvelope(kKey, sealed);
    if (contents) {
        auto resealed = ArchiveCrypto::sealEnvelope(kKey, contents->archiveKey,
                                                    contents->identityKey.value_or(Bytes{}));
        if (!resealed)
            std::abort();
        auto again = ArchiveCrypto::openEnvelope(kKey, *resealed);
        if (!again || again->archiveKey != contents->archiveKey ||
            again->identityKey != contents->identityKey)
            std::abort();
    }
    return 0;
}
