// The layout transport against the local backend: the sealed round trip, the stale refusal of a
// write from an old version, refusals that never reach the caller (logged unless 404), a layout
// sealed under another key, and the archive switched off by another device; and against a
// scripted server, a write accepted without a version and stale refusals that never end.

#include "app/chats/layout/layout_transport.h"

#include "app/chats/layout/layout_sync_test_support.h"
#include "app/testing/canned_http_server.h"

#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;

namespace {

// One device of a fresh account, with a transport of its own built from that device's client and
// archive writer. Whatever the transport learns about the archive therefore shows in the device's
// writer as well.
class LayoutTransportTest : public ::testing::Test
{
protected:
    LayoutTransportTest()
        : account(backend.registerAccount())
        , device(backend, account.session)
        , transport(device.transport())
    {}

    std::optional<RemoteLayout> fetch() { return runTask(transport.fetchLayout()); }
    LayoutPutResult put(const QByteArray &blob, qint64 baseVersion)
    {
        return runTask(transport.putLayout(blob, baseVersion));
    }

    // Members are built in this order, and each needs the ones before it: the account is
    // registered on the backend, the device signs in with the account's session, and the transport
    // borrows the device's client.
    BackendFixture backend;
    TestAccount account;
    LayoutDevice device;
    LayoutTransport transport;
};

} // namespace

TEST_F(LayoutTransportTest, WritesAreSealedReadBackAndRefusedWhenStale)
{
    const std::optional<RemoteLayout> none = fetch();
    // An account without a layout still gives a value, with version 0 and no blob; an empty result
    // would mean the read itself failed.
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->version, 0);
    EXPECT_FALSE(none->blob.has_value());

    const LayoutPutResult first = put("first layout", 0);
    EXPECT_EQ(first.kind, LayoutPutResult::Kind::stored);
    EXPECT_EQ(first.version, 1);
    // Another device still on version 0.
    EXPECT_EQ(put("second layout", 0).kind, LayoutPutResult::Kind::stale);

    // The refused write must leave no trace: the version stays 1 and the bytes are those of the
    // first write.
    const std::optional<RemoteLayout> stored = fetch();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->version, 1);
    EXPECT_EQ(stored->blob, QByteArray("first layout"));
    // The server holds it sealed: the plaintext never reaches it.
    const BackendReply raw = backend.call("GET", QStringLiteral("/archive/layout"), nullptr,
                                          account.session.accessToken);
    // The blob is decoded before the search, because the word would not appear in the base64 text
    // even if the layout had been stored unsealed.
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(raw.json["blob"])).indexOf("first"),
              -1);
}

TEST_F(LayoutTransportTest, RefusalsGiveNothingAndAreLoggedUnlessNotFound)
{
    const QString path = QStringLiteral("/archive/layout");
    injectFault(backend, path, {{"method", "GET"}, {"status", 404}});
    EXPECT_FALSE(fetch().has_value());
    EXPECT_FALSE(recorded(QStringLiteral("чтение раскладки: 404"), CrashSource::optional));

    injectFault(backend, path, {{"method", "GET"}, {"status", 500}});
    EXPECT_FALSE(fetch().has_value());
    EXPECT_TRUE(recorded(QStringLiteral("чтение раскладки: 500"), CrashSource::optional));

    injectFault(backend, path, {{"method", "PUT"}, {"status", 503}});
    EXPECT_EQ(put("layout", 0).kind, LayoutPutResult::Kind::notWritten);
    EXPECT_TRUE(recorded(QStringLiteral("запись раскладки: 503"), CrashSource::optional));
    // The injected 503 is used up by one request, and nothing was stored by it, so version 0 is
    // still the right base.
    EXPECT_EQ(put("layout", 0).kind, LayoutPutResult::Kind::stored);
}

TEST_F(LayoutTransportTest, ALayoutSealedUnderAnotherKeyIsNotTaken)
{
    // Signed in without a key, this device makes an archive key of its own. The check below makes
    // sure the two keys really differ, or the test would prove nothing.
    LayoutDevice other(backend, backend.signIn(account));
    ASSERT_NE(other.archive.archiveKey, device.archive.archiveKey);
    ASSERT_EQ(runTask(other.transport().putLayout("other key", 0)).kind,
              LayoutPutResult::Kind::stored);

    // The request succeeds and only the opening fails. The result is empty rather than a version
    // without a blob, which would read as a server holding no layout.
    EXPECT_FALSE(fetch().has_value());
    EXPECT_TRUE(
        recorded(QStringLiteral("раскладка не открылась ключом архива"), CrashSource::optional));
}

TEST_F(LayoutTransportTest, AnArchiveSwitchedOffStopsTheLayoutUntilTheSettingsAreRead)
{
    // This device takes over the same archive key, so the two differ only in what they know of the
    // settings.
    LayoutDevice other(backend, backend.signIn(account), device.archive.archiveKey);
    runTask(other.archive.writer->putSettings(false));

    // The first device learns of the switch only from the refusal of this write, which marks its
    // writer as off.
    EXPECT_EQ(put("layout", 0).kind, LayoutPutResult::Kind::notWritten);
    EXPECT_FALSE(device.archive.writer->canWrite());
    // From here the access check stops the transport before any request is made.
    EXPECT_FALSE(fetch().has_value());
    // The pin gives the sync something to upload. With no remote layout to work from, the sync
    // changes nothing and saves no base.
    runTask(device.pinned.togglePinned(QStringLiteral("c1")));
    EXPECT_FALSE(device.sync());
    EXPECT_FALSE(runTask(device.baseStore().load()).base.has_value());

    runTask(other.archive.writer->putSettings(true));
    // The writer stays off until it reads the settings again, even though the server already
    // accepts writes.
    runTask(device.archive.writer->refreshSettings());
    EXPECT_TRUE(fetch().has_value());
    EXPECT_EQ(put("layout", 0).kind, LayoutPutResult::Kind::stored);
}

namespace {

// One device against a scripted server, for replies the backend never gives.
struct CannedLayoutDevice
{
    // The comma expression starts the native core before the client is built. The access given
    // here reports the archive as writable with a fixed 32-byte key, and its off mark does
    // nothing, so the outcome depends on the scripted replies alone.
    CannedLayoutDevice()
        : client((startNativeCoreOnce(), server.baseUrl()), QDir(folders.root()), cannedSession())
        , transport(LayoutArchiveApi(client.client()),
                    LayoutArchiveAccess{
                        [] { return true; },
                        [] { return std::optional<QByteArray>(QByteArray(32, 'k')); }, [] {}})
    {}

    // Every call makes a new engine over the same preferences and storage, so a test can change or
    // inspect the stores through separate store objects. No peers are given, which leaves only
    // islands and pinned or muted chats to merge.
    LayoutSyncEngine engine()
    {
        return LayoutSyncEngine(
            transport, LayoutBaseStore(client.userId(), client.storage(), client.preferences()),
            IslandStore(client.userId(), client.preferences()),
            PinnedMutedStore(client.preferences()));
    }

    TempAppFolders folders;
    CannedHttpServer server;
    SignedInClient client;
    LayoutTransport transport;
};

} // namespace

TEST(LayoutTransportCannedTest, AWriteAcceptedWithoutAVersionIsTheBasePlusOne)
{
    CannedLayoutDevice device;
    // An empty object is a valid reply without a version, so the reader falls back to the base
    // version plus one: 6 + 1 = 7.
    device.server.answer(
        {.method = "PUT", .pathPrefix = QStringLiteral("/archive/layout"), .body = "{}"});
    const LayoutPutResult put = runTask(device.transport.putLayout("layout", 6));
    EXPECT_EQ(put.kind, LayoutPutResult::Kind::stored);
    EXPECT_EQ(put.version, 7);
}

TEST(LayoutTransportCannedTest, ThreeStaleWritesInARowEndTheSync)
{
    CannedLayoutDevice device;
    // The final argument keeps the answer in place for repeated requests, so every pass sees
    // version 4 with no blob.
    device.server.answer({.method = "GET",
                          .pathPrefix = QStringLiteral("/archive/layout"),
                          .body = R"({"version":4})"},
                         true);
    // The error code in the body is what marks the write as stale; the transport does not look at
    // the 409 for that.
    device.server.answer(
        {.method = "PUT",
         .pathPrefix = QStringLiteral("/archive/layout"),
         .status = 409,
         .body = R"({"error":"layout_stale","message":"the stored layout is newer"})"},
        true);
    const LayoutSyncEngine engine = device.engine();
    // Without a local change there would be nothing to upload and no refusal to repeat.
    runTask(PinnedMutedStore(device.client.preferences()).togglePinned(QStringLiteral("c1")));

    // False means that no local store changed; it does not say whether the upload went through.
    EXPECT_FALSE(runTask(engine.sync()));
    // Each pass fetches afresh before it writes, so three passes make three reads and three
    // writes.
    EXPECT_EQ(device.server.count("PUT", QStringLiteral("/archive/layout")),
              LayoutSyncEngine::kPasses);
    EXPECT_EQ(device.server.count("GET", QStringLiteral("/archive/layout")),
              LayoutSyncEngine::kPasses);
    // The pin still waits for the next run: the base has not taken it.
    const StoredLayoutBase base =
        runTask(LayoutBaseStore(device.client.userId(), device.client.storage(),
                                device.client.preferences())
                    .load());
    ASSERT_TRUE(base.base.has_value());
    EXPECT_TRUE(base.base->layout.pinnedMuted.pinned.isEmpty());
    // This is the version that was fetched; 5 would mean that a refused write had been counted as
    // stored.
    EXPECT_EQ(engine.lastVersion(), 4);
}
