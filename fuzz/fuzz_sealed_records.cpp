// Opens arbitrary bytes as local records, archive entries and store rows, and checks that any
// input sealed under a key opens back to itself and fails under another kind.
#include "crypto/sealer.h"
#include "store/store_key.h"

#include <sodium.h>

#include <cstdlib>

using kiveta::core::Bytes;
using kiveta::core::ByteView;
using kiveta::core::Sealer;
using kiveta::core::StoreKey;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    return sodium_init() < 0 ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const Bytes kKey(32, 0x33);
    static const StoreKey kStoreKey(kKey);
    ByteView input(data, size);
    for (auto label : {Sealer::kLocalRecord, Sealer::kArchiveEntry})
        Sealer::open(kKey, Sealer::label(label), input);
    kStoreKey.open("entries", input.first(size / 2), input.subspan(size / 2));

    Bytes sealed = Sealer::seal(kKey, Sealer::label(Sealer::kLocalRecord), input);
    auto opened = Sealer::open(kKey, Sealer::label(Sealer::kLocalRecord), sealed);
    if (!opened || *opened != Bytes(input.begin(), input.end()))
        std::abort();
    if (Sealer::open(kKey, Sealer::label(Sealer::kArchiveEntry), sealed))
        std::abort();
    Bytes row = kStoreKey.seal("outbox", input.first(size / 3), input);
    if (kStoreKey.open("outbox", input.first(size / 3), row) != Bytes(input.begin(), input.end()))
        std::abort();
    return 0;
}
