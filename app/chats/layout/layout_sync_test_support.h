#pragma once
// For the layout sync tests: one device of an account against the local backend, with the
// account's archive key, its own preferences and secure storage, the islands and pinned stores
// and the layout sync bound to its archive writer.

#include "app/chats/layout/layout_sync_engine.h"
#include "app/messaging/archive/archive_test_support.h"

#include <memory>
#include <optional>

namespace kiveta::testing {

struct LayoutDevice
{
    // Without a key the device makes the account's archive key; with one it takes it over.
    LayoutDevice(BackendFixture &backend, Session session,
                 std::optional<QByteArray> key = std::nullopt, LayoutPeers peers = {})
        : archive(backend, std::move(session), !key)
        , islands(archive.signedIn.userId(), archive.signedIn.preferences())
        , pinned(archive.signedIn.preferences())
        , engine(transport(), baseStore(), islands, pinned, std::move(peers))
    {
        if (key) {
            runTask(archive.slot(QStringLiteral("archive_master")).write(*key));
            runTask(archive.writer->loadKey());
            archive.archiveKey = *key;
        }
    }

    LayoutTransport transport()
    {
        const std::shared_ptr<const ArchiveWriter> writer = archive.writer;
        LayoutArchiveAccess access{
            [writer] { return writer->canWrite(); },
            [writer] { return writer->keys().archiveMasterKey(); },
            [writer] { writer->markServerOff(); },
        };
        return LayoutTransport(LayoutArchiveApi(archive.signedIn.client()), std::move(access));
    }

    LayoutBaseStore baseStore()
    {
        return LayoutBaseStore(archive.signedIn.userId(), archive.signedIn.storage(),
                               archive.signedIn.preferences());
    }

    Preferences &preferences() { return archive.signedIn.preferences(); }
    bool sync() { return runTask(engine.sync()); }

    ArchiveDevice archive;
    IslandStore islands;
    PinnedMutedStore pinned;
    LayoutSyncEngine engine;
};

} // namespace kiveta::testing
