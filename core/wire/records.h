// The records of the native interface, each with its wire field order.
#pragma once

#include "wire/wire_codec.h"

#include <optional>
#include <string>
#include <vector>

namespace kiveta::core {

// One message as it crosses the interface and as MessageLog takes and returns it. The bytes carry
// no field names, so both sides must agree on the order in fields().
struct LogEntry
{
    std::string groupId;
    std::uint64_t seq = 0;
    std::string senderDeviceId;
    bool own = false;
    std::int64_t sentAt = 0;
    bool decrypted = false;
    Bytes payload;
    bool deleted = false;

    static constexpr auto fields()
    {
        // This tuple drives both encoding and decoding. A member left out of it would still
        // compile, but would come back with its default value.
        return std::tuple{&LogEntry::groupId, &LogEntry::seq,    &LogEntry::senderDeviceId,
                          &LogEntry::own,     &LogEntry::sentAt, &LogEntry::decrypted,
                          &LogEntry::payload, &LogEntry::deleted};
    }
    bool operator==(const LogEntry &) const = default;
};

// Outbox seals the whole encoded record as a row's body, so a change to fields() also affects rows
// already on disk: those that no longer decode make Outbox::entries() throw.
struct OutboxRecord
{
    std::string id;
    std::string groupId;
    std::uint64_t epoch = 0;
    std::uint32_t generation = 0;
    std::int64_t createdAt = 0;
    Bytes payload;
    Bytes ciphertext;
    // Inside a stored body this is only the count at the time of the put; the table's column holds
    // the current one.
    std::uint32_t refusals = 0;
    bool held = false;

    static constexpr auto fields()
    {
        return std::tuple{
            &OutboxRecord::id,         &OutboxRecord::groupId,   &OutboxRecord::epoch,
            &OutboxRecord::generation, &OutboxRecord::createdAt, &OutboxRecord::payload,
            &OutboxRecord::ciphertext, &OutboxRecord::refusals,  &OutboxRecord::held};
    }
    bool operator==(const OutboxRecord &) const = default;
};

struct LogPage
{
    Bytes cursor;
    std::uint64_t continued = 0;
    // Written as a count followed by the entries, each with all its fields in turn, so 2 entries
    // are the count and then 16 values.
    std::vector<LogEntry> entries;

    static constexpr auto fields()
    {
        return std::tuple{&LogPage::cursor, &LogPage::continued, &LogPage::entries};
    }
};

struct LogOpenReport
{
    std::uint64_t unreadableBytes = 0;
    bool startedAnew = false;
    std::string savedPath;

    static constexpr auto fields()
    {
        return std::tuple{&LogOpenReport::unreadableBytes, &LogOpenReport::startedAnew,
                          &LogOpenReport::savedPath};
    }
};

struct KeyEnvelopeContents
{
    Bytes archiveKey;
    // A flag goes ahead of the value, so an absent key and a present but empty one stay distinct.
    std::optional<Bytes> identityKey;

    static constexpr auto fields()
    {
        return std::tuple{&KeyEnvelopeContents::archiveKey, &KeyEnvelopeContents::identityKey};
    }
};

struct PasswordKeys
{
    Bytes authKey;
    Bytes envelopeKey;

    static constexpr auto fields()
    {
        // Both members have the same type, so swapping them here would still compile and decode,
        // with the two keys exchanged.
        return std::tuple{&PasswordKeys::authKey, &PasswordKeys::envelopeKey};
    }
};

// A handle in a reply: the object's address and the size it keeps alive.
struct HandleResult
{
    // Fixed at 64 bits whatever the platform's pointer size. The test client returns 0 when no
    // handle was given.
    std::uint64_t address = 0;
    std::int32_t size = 0;

    static constexpr auto fields()
    {
        return std::tuple{&HandleResult::address, &HandleResult::size};
    }
};

} // namespace kiveta::core
