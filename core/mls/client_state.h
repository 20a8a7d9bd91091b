// The serialized form of an MlsClient's state: its groups with their pending commits, its
// key packages' private keys and the welcomes it has used.
#pragma once

#include "bytes.h"
#include "codec.h"
#include "group.h"

#include <optional>
#include <vector>

namespace kiveta::mls {

struct PendingCommit
{
    Bytes commit;
    Bytes welcome;
    std::uint8_t selfUpdate = 0;
    GroupState next;
    KIVETA_MLS_FIELDS(commit, welcome, selfUpdate, next)
};

struct GroupEntry
{
    GroupState state;
    std::optional<PendingCommit> pending;
    std::uint64_t lastSelfUpdateAt = 0; // milliseconds since 1970
    KIVETA_MLS_FIELDS(state, pending, lastSelfUpdateAt)
};

struct StoredKeyPackage
{
    KeyPackage keyPackage;
    Bytes initPrivate;
    Bytes encryptionPrivate;
    std::uint8_t lastResort = 0;
    KIVETA_MLS_FIELDS(keyPackage, initPrivate, encryptionPrivate, lastResort)
};

struct ClientState
{
    // How many used welcomes are remembered to refuse a second join.
    static constexpr std::size_t kUsedWelcomes = 512;
    static constexpr std::uint16_t kFormatVersion = 1;

    std::uint16_t version = kFormatVersion;
    std::vector<GroupEntry> groups;
    std::vector<StoredKeyPackage> keyPackages;
    std::vector<Bytes> usedWelcomes; // hashes
    KIVETA_MLS_FIELDS(version, groups, keyPackages, usedWelcomes)
};

} // namespace kiveta::mls
