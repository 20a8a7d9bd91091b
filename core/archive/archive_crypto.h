// Archive entries, their names in the server archive, and the key envelope that carries the
// archive key (and the account identity key) sealed under the password-derived envelope key.
#pragma once

#include "wire/records.h"

#include <optional>
#include <string>

namespace kiveta::core {

class ArchiveCrypto
{
public:
    static constexpr std::size_t kKeyBytes = 32;
    static constexpr std::size_t kIdentityKeyBytes = 32;

    static Bytes newArchiveKey();
    // The same key, chat and seq give the same name: the writer and the deletion compute it
    // separately. Null when the key has the wrong length.
    static std::optional<std::string> entryName(ByteView archiveKey, const std::string &groupId,
                                                std::uint64_t seq);
    // An empty identity key seals an envelope without one. Null for keys of the wrong length.
    static std::optional<Bytes> sealEnvelope(ByteView envelopeKey, ByteView archiveKey,
                                             ByteView identityKey);
    // Null when the envelope does not open or holds no valid contents.
    static std::optional<KeyEnvelopeContents> openEnvelope(ByteView envelopeKey, ByteView envelope);
};

} // namespace kiveta::core
