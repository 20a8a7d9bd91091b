// Opens arbitrary bytes as archive entries and derives entry names from arbitrary keys, chats
// and seqs; names must be stable and well formed.
#include "archive/archive_crypto.h"
#include "crypto/sealer.h"
#include "wire/wire_codec.h"

#include <sodium.h>

#include <cstdlib>

using kiveta::core::ArchiveCrypto;
using kiveta::core::Bytes;
using kiveta::core::ByteView;
using kiveta::core::Sealer;
using kiveta::core::WireError;
using kiveta::core::WireReader;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    return sodium_init() < 0 ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const Bytes kKey(32, 0x55);
    ByteView input(data, size);
    Sealer::open(kKey, Sealer::label(Sealer::kArchiveEntry), input);
    try {
        WireReader reader(input);
        ByteView key = reader.readBytesView();
        std::string chat = reader.readText();
        std::uint64_t seq = reader.readUint64();
        auto name = ArchiveCrypto::entryName(key, chat, seq);
        if (name.has_value() != (key.size() == 32))
            std::abort();
        if (name && (name->size() != 64 || ArchiveCrypto::entryName(key, chat, seq) != name))
            std::abort();
    } catch (const WireError &) {
    }
    return 0;
}
