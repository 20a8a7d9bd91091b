/*
 * Gives archive tests a complete device and ways to check the result from the server's side.
 * ArchiveDevice puts an archive key into secure storage, loads it through the writer and hands
 * that same writer to the message store, so stored messages and direct writes share one archive
 * state. The readers then download and open the entries again, while the fault helpers make chosen
 * requests fail and recorded() looks for the trace in the crash log.
 */
#pragma once
// For the archive tests: one signed-in device of an account against the local backend, with the
// archive key in its secure storage, its archive writer and the message store that writes
// through it; and what the server's archive holds, opened with that key.

#include "app/bridge/core_functions.h"
#include "app/bridge/native_core_test_support.h"
#include "app/crypto/secure_key_slot.h"
#include "app/crypto/crypto_test_support.h"
#include "app/messaging/archive/archive_entry_codec.h"
#include "app/messaging/archive/archive_writer.h"
#include "app/messaging/outbox/account_message_store.h"
#include "app/testing/run_task.h"

#include <QDir>

#include <memory>

namespace kiveta::testing {

// Everything follows from seq, so tests can predict it: seq 3 is an own message at
// 1'700'000'003'000 ms with the text "сообщение 3", and seq 4 is someone else's, one second later.
inline Message textMessage(const QString &groupId, qint64 seq)
{
    Message message;
    message.groupId = groupId;
    message.seq = seq;
    message.senderDeviceId = QStringLiteral("dev-a");
    message.own = seq % 2 == 1;
    message.time = fromMillis(1'700'000'000'000 + seq * 1000);
    message.payload.text = QStringLiteral("сообщение %1").arg(seq);
    message.decrypted = true;
    return message;
}

// Both ends are included: 2 to 4 gives three messages, and from above to gives an empty list.
inline QList<Message> textMessages(const QString &groupId, qint64 from, qint64 to)
{
    QList<Message> messages;
    for (qint64 seq = from; seq <= to; ++seq)
        messages.append(textMessage(groupId, seq));
    return messages;
}

struct ArchiveDevice
{
    // The comma expression starts the native core before the client is built. Without withKey no
    // key is stored or loaded, which leaves archiveKey empty.
    ArchiveDevice(BackendFixture &backend, Session session, bool withKey = true)
        : signedIn((startNativeCoreOnce(), backend.baseUrl()), QDir(folders.root()),
                   std::move(session))
        , keys(signedIn.userId(), signedIn.storage())
        , writer(std::make_shared<const ArchiveWriter>(
              ArchiveApi(signedIn.client(), QStringLiteral("127.0.0.1")), keys))
        , store(signedIn.userId(), signedIn.storage(), writer)
    {
        if (withKey) {
            archiveKey = runTask(newArchiveKey());
            // The slot has to be written before loadKey(), which reads the key from there.
            runTask(slot(QStringLiteral("archive_master")).write(archiveKey));
            runTask(writer->loadKey());
        }
    }

    // Runs while the members still exist, as slot() needs the user id and storage of signedIn.
    ~ArchiveDevice()
    {
        runTask(store.wipe());
        runTask(slot(QStringLiteral("archive_master")).remove());
        runTask(slot(QStringLiteral("account_identity")).remove());
    }

    SecureKeySlot slot(const QString &name) const
    {
        return SecureKeySlot(signedIn.userId(), name, signedIn.storage());
    }

    // Every entry the server holds, opened with this device's key, in the server's order.
    QList<QByteArray> archivedEntries() const
    {
        // Starts after 0 and follows nextAfter until a page has none. Unlike the writer's
        // backfill, a failed download or an entry that does not open ends the walk with an
        // exception.
        QList<QByteArray> entries;
        std::optional<qint64> after = 0;
        while (after) {
            const ArchivePage page = runTask(writer->api().list(*after));
            for (const ArchiveEntry &entry : page.entries) {
                const QByteArray blob = runTask(writer->api().download(entry.url));
                entries.append(runTask(openWithArchiveKey(archiveKey, blob)));
            }
            after = page.nextAfter;
        }
        return entries;
    }

    // Entries that do not decode to a message and those of other chats are skipped. Duplicates
    // stay in the sorted list, so a test can notice them.
    QList<qint64> archivedSeqs(const QString &groupId) const
    {
        QList<qint64> seqs;
        for (const QByteArray &bytes : archivedEntries())
            if (const auto message = decodeArchiveEntry(bytes);
                message && message->groupId == groupId)
                seqs.append(message->seq);
        std::sort(seqs.begin(), seqs.end());
        return seqs;
    }

    TempAppFolders folders;
    SignedInClient signedIn;
    AccountKeys keys;
    std::shared_ptr<const ArchiveWriter> writer;
    AccountMessageStore store;
    QByteArray archiveKey;
};

// Asks the backend to fail the next requests under the path ("/archive-blob", ...).
inline void injectFault(BackendFixture &backend, const QString &path, nlohmann::json fault)
{
    // fault is a by-value copy, so the caller's object does not gain the path.
    fault["path"] = path.toStdString();
    if (backend.call("POST", QStringLiteral("/_test/faults"), fault).status != 200)
        throw std::runtime_error("the fault was not taken");
}

inline void clearFaults(BackendFixture &backend)
{
    backend.call("DELETE", QStringLiteral("/_test/faults"));
}

inline bool recorded(const QString &text, CrashSource source)
{
    for (const CrashRecord &record : CrashLog().readAll())
        if (record.source == source && record.error.contains(text))
            return true;
    return false;
}

} // namespace kiveta::testing
