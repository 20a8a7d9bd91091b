// The records of the MLS client functions in their wire field order. B is ByteView where the
// core encodes views into the MLS layer's buffers (which wipe themselves, so no unwiped copy of a
// plaintext or key is made), and Bytes where a caller keeps decoded values.
#pragma once

#include "wire/wire_codec.h"

#include <optional>
#include <tuple>

namespace kiveta::core {

template<typename B>
struct NewMembersCommitRecord
{
    B commit;
    B welcome;
    std::uint64_t epoch = 0;

    static constexpr auto fields()
    {
        return std::tuple{&NewMembersCommitRecord::commit, &NewMembersCommitRecord::welcome,
                          &NewMembersCommitRecord::epoch};
    }
};

template<typename B>
struct DecryptedMessageRecord
{
    B plaintext;
    std::optional<B> senderKey;
    std::uint64_t epoch = 0;

    static constexpr auto fields()
    {
        return std::tuple{&DecryptedMessageRecord::plaintext, &DecryptedMessageRecord::senderKey,
                          &DecryptedMessageRecord::epoch};
    }
};

template<typename B>
struct EncryptedMessageRecord
{
    B ciphertext;
    std::uint64_t epoch = 0;
    std::uint32_t generation = 0;

    static constexpr auto fields()
    {
        return std::tuple{&EncryptedMessageRecord::ciphertext, &EncryptedMessageRecord::epoch,
                          &EncryptedMessageRecord::generation};
    }
};

template<typename B>
struct CommitResultRecord
{
    B commit;
    std::uint64_t epoch = 0;

    static constexpr auto fields()
    {
        return std::tuple{&CommitResultRecord::commit, &CommitResultRecord::epoch};
    }
};

template<typename B>
struct KeyPackageInputRecord
{
    B keyPackage;
    B signatureKey;

    static constexpr auto fields()
    {
        return std::tuple{&KeyPackageInputRecord::keyPackage, &KeyPackageInputRecord::signatureKey};
    }
};

template<typename B>
struct SealedItemRecord
{
    B sealed;
    std::uint64_t sealEpoch = 0;

    static constexpr auto fields()
    {
        return std::tuple{&SealedItemRecord::sealed, &SealedItemRecord::sealEpoch};
    }
};

} // namespace kiveta::core
