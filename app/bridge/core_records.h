#pragma once
// The records that cross the bridge, as value types, each with its field list in wire order
// (the one place the order is written; the codec reads and writes every record from it).

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

namespace kiveta {

// Name and fields of a record on the wire; specialised once per record below.
template<typename T>
struct WireRecord;

// One stored message of a chat.
struct LogEntry
{
    QString groupId;
    std::uint64_t seq = 0;
    QString senderDeviceId; // empty when the sender was not proven
    bool own = false;
    std::int64_t sentAt = 0; // milliseconds since 1970 UTC
    bool decrypted = false;
    QByteArray payload; // UTF-8 JSON
    bool deleted = false;
    bool operator==(const LogEntry &) const = default;
};

// One message waiting to be sent.
struct OutboxRecord
{
    QString id; // 32 hex characters
    QString groupId;
    std::uint64_t epoch = 0;
    std::uint32_t generation = 0;
    std::int64_t createdAt = 0; // milliseconds since 1970 UTC
    QByteArray payload;
    QByteArray ciphertext;
    std::uint32_t refusals = 0;
    bool held = false;
    bool operator==(const OutboxRecord &) const = default;
};

struct LogPage
{
    QByteArray cursor;
    std::uint64_t continued = 0; // 0: the page did not continue from the cursor given
    QList<LogEntry> entries;
    bool operator==(const LogPage &) const = default;
};

// Given when the history store could not be opened and was set aside for a new one.
struct LogOpenReport
{
    std::uint64_t unreadableBytes = 0;
    bool startedAnew = false;
    QString savedPath;
    bool operator==(const LogOpenReport &) const = default;
};

struct NewMembersCommit
{
    QByteArray commit;
    QByteArray welcome;
    std::uint64_t epoch = 0; // the epoch the commit leads to
    bool operator==(const NewMembersCommit &) const = default;
};

struct DecryptedMessage
{
    QByteArray plaintext;
    std::optional<QByteArray> senderKey;
    std::uint64_t epoch = 0;
    bool operator==(const DecryptedMessage &) const = default;
};

struct EncryptedMessage
{
    QByteArray ciphertext;
    std::uint64_t epoch = 0;
    std::uint32_t generation = 0;
    bool operator==(const EncryptedMessage &) const = default;
};

struct CommitResult
{
    QByteArray commit;
    std::uint64_t epoch = 0;
    bool operator==(const CommitResult &) const = default;
};

struct KeyPackageInput
{
    QByteArray keyPackage;
    QByteArray signatureKey;
    bool operator==(const KeyPackageInput &) const = default;
};

struct SealedItem
{
    QByteArray sealed;
    std::uint64_t sealEpoch = 0;
    bool operator==(const SealedItem &) const = default;
};

struct KeyEnvelopeContents
{
    QByteArray archiveKey;
    std::optional<QByteArray> identityKey;
    bool operator==(const KeyEnvelopeContents &) const = default;
};

struct PasswordKeys
{
    QByteArray authKey;
    QByteArray envelopeKey;
    bool operator==(const PasswordKeys &) const = default;
};

template<>
struct WireRecord<LogEntry>
{
    static constexpr std::string_view name = "LogEntry";
    static constexpr auto fields = std::make_tuple(
        &LogEntry::groupId, &LogEntry::seq, &LogEntry::senderDeviceId, &LogEntry::own,
        &LogEntry::sentAt, &LogEntry::decrypted, &LogEntry::payload, &LogEntry::deleted);
};

template<>
struct WireRecord<OutboxRecord>
{
    static constexpr std::string_view name = "OutboxRecord";
    static constexpr auto fields =
        std::make_tuple(&OutboxRecord::id, &OutboxRecord::groupId, &OutboxRecord::epoch,
                        &OutboxRecord::generation, &OutboxRecord::createdAt, &OutboxRecord::payload,
                        &OutboxRecord::ciphertext, &OutboxRecord::refusals, &OutboxRecord::held);
};

template<>
struct WireRecord<LogPage>
{
    static constexpr std::string_view name = "LogPage";
    static constexpr auto fields =
        std::make_tuple(&LogPage::cursor, &LogPage::continued, &LogPage::entries);
};

template<>
struct WireRecord<LogOpenReport>
{
    static constexpr std::string_view name = "LogOpenReport";
    static constexpr auto fields = std::make_tuple(
        &LogOpenReport::unreadableBytes, &LogOpenReport::startedAnew, &LogOpenReport::savedPath);
};

template<>
struct WireRecord<NewMembersCommit>
{
    static constexpr std::string_view name = "NewMembersCommit";
    static constexpr auto fields = std::make_tuple(
        &NewMembersCommit::commit, &NewMembersCommit::welcome, &NewMembersCommit::epoch);
};

template<>
struct WireRecord<DecryptedMessage>
{
    static constexpr std::string_view name = "DecryptedMessage";
    static constexpr auto fields = std::make_tuple(
        &DecryptedMessage::plaintext, &DecryptedMessage::senderKey, &DecryptedMessage::epoch);
};

template<>
struct WireRecord<EncryptedMessage>
{
    static constexpr std::string_view name = "EncryptedMessage";
    static constexpr auto fields = std::make_tuple(
        &EncryptedMessage::ciphertext, &EncryptedMessage::epoch, &EncryptedMessage::generation);
};

template<>
struct WireRecord<CommitResult>
{
    static constexpr std::string_view name = "CommitResult";
    static constexpr auto fields = std::make_tuple(&CommitResult::commit, &CommitResult::epoch);
};

template<>
struct WireRecord<KeyPackageInput>
{
    static constexpr std::string_view name = "KeyPackageInput";
    static constexpr auto fields =
        std::make_tuple(&KeyPackageInput::keyPackage, &KeyPackageInput::signatureKey);
};

template<>
struct WireRecord<SealedItem>
{
    static constexpr std::string_view name = "SealedItem";
    static constexpr auto fields = std::make_tuple(&SealedItem::sealed, &SealedItem::sealEpoch);
};

template<>
struct WireRecord<KeyEnvelopeContents>
{
    static constexpr std::string_view name = "KeyEnvelopeContents";
    static constexpr auto fields =
        std::make_tuple(&KeyEnvelopeContents::archiveKey, &KeyEnvelopeContents::identityKey);
};

template<>
struct WireRecord<PasswordKeys>
{
    static constexpr std::string_view name = "PasswordKeys";
    static constexpr auto fields =
        std::make_tuple(&PasswordKeys::authKey, &PasswordKeys::envelopeKey);
};

} // namespace kiveta
