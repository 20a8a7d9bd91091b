/*
 * Wires the stores of one account together in a single initializer list, where later members take
 * the earlier ones. One archive writer is shared by the layout, the messages and the archive. The
 * helpers turn the client, that writer and the read cursors into the callbacks which the layout
 * and the archive call later.
 */
#include "app/session/account_stores.h"

#include "app/chats/layout/layout_peers.h"
#include "app/messaging/attachments/attachment_transfer.h"
#include "app/messaging/sync/messages_api.h"
#include "app/server/api_client.h"

namespace kiveta {

namespace {

// The group id is taken by value so that it lives in the coroutine's frame across the await. The
// temporary MessagesApi lasts until the awaited expression is complete.
QCoro::Task<QList<qint64>> listDeletedOn(ApiClient *client, QString groupId)
{
    QList<qint64> deleted = co_await MessagesApi(*client).listDeleted(std::move(groupId));
    co_return deleted;
}

LayoutTransport layoutTransportOf(ApiClient &client, std::shared_ptr<const ArchiveWriter> writer)
{
    // Each callback holds a share of the writer and asks it anew at every call, so the writer
    // lives as long as they do and its current answer is used.
    LayoutArchiveAccess access{
        [writer] { return writer->canWrite(); },
        [writer] { return writer->keys().archiveMasterKey(); },
        [writer] { writer->markServerOff(); },
    };
    return LayoutTransport(LayoutArchiveApi(client), std::move(access));
}

// A chat hidden on another device is read here up to the point it was hidden at.
std::function<QCoro::Task<void>(HiddenPoints)> readCursorsRaiserOf(ReadCursorStore cursors)
{
    // The captured cursors live in the function object and not in the coroutine's frame, so that
    // object must stay alive until the task ends. The points are a parameter and do live in the
    // frame.
    return [cursors](HiddenPoints points) -> QCoro::Task<void> {
        for (const auto &entry : points)
            co_await cursors.update(entry.first, entry.second);
    };
}

} // namespace

// Members are initialised in the header's declaration order, so moving one there can hand an
// unbuilt store to another. After the move only the member accountId is read, not the emptied
// parameter.
AccountStores::AccountStores(QString accountId_, ApiClient &apiClient_, Preferences &preferences_,
                             SecureStorage storage_, PushProvider &pushProvider)
    : accountId(std::move(accountId_))
    , apiClient(apiClient_)
    , preferences(preferences_)
    , storage(storage_)
    , loopbackOrigin(loopbackHttpOrigin(apiClient_.baseUrl()))
    , accountKeys(accountId, storage)
    , deviceIds(preferences, accountId)
    , mlsState(accountId, storage)
    , registrar(accountId, accountKeys, DevicesApi(apiClient), preferences)
    , identities(preferences, accountId)
    , registrationReset(preferences, accountId)
    , readCursors(accountId, preferences)
    , topicCursors(accountId, preferences)
    , receipts(accountId, preferences)
    , knownChats(accountId, preferences)
    , islands(accountId, preferences)
    , pinnedMuted(preferences)
    , archiveWriter(std::make_shared<const ArchiveWriter>(
          ArchiveApi(apiClient, loopbackOrigin ? loopbackOrigin->host() : QString()), accountKeys))
    , layout(layoutTransportOf(apiClient, archiveWriter),
             LayoutBaseStore(accountId, storage, preferences), islands, pinnedMuted,
             layoutPeersOf(LayoutPeerStores{knownChats, readCursorsRaiserOf(readCursors),
                                            std::make_shared<TrustedIdentityStore>(identities),
                                            ContactNamesStore(preferences, accountId, storage),
                                            DraftStore(preferences, accountId, storage)}))
    , messages(accountId, storage, archiveWriter)
    , archive(messages, archiveWriter, ArchiveFlags(accountId, preferences),
              [client = &apiClient](QString groupId) {
                  // This lambda is no coroutine itself: it passes everything on as arguments, so
                  // the running task needs nothing from the closure.
                  return listDeletedOn(client, std::move(groupId));
              })
    , push(PushTokensApi(apiClient), pushProvider)
{}

} // namespace kiveta
