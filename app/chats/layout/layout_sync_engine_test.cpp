// The layout sync end to end: devices of one account against the local backend, each with its
// own preferences, merging through the server's sealed layout.

#include "app/chats/layout/layout_sync_engine.h"

#include "app/chats/layout/layout_peers.h"
#include "app/chats/layout/layout_sync_test_support.h"

#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;

namespace {

using Json = nlohmann::ordered_json;

// The parts every device shares, in the form that travels.
std::string synced(LayoutDevice &device)
{
    return canonicalJson(runTask(device.engine.localLayout()).withoutDrafts().toJson()).dump();
}

std::optional<ChatLayout> serverLayout(LayoutDevice &device)
{
    const std::optional<RemoteLayout> remote = runTask(device.transport().fetchLayout());
    if (!remote || !remote->blob)
        return std::nullopt;
    return decodeLayoutBlob(*remote->blob);
}

qint64 serverVersion(LayoutDevice &device)
{
    return runTask(device.transport().fetchLayout()).value_or(RemoteLayout{-1, {}}).version;
}

// A drafts store held in memory.
struct MemoryDrafts
{
    LayoutDraftsPart part()
    {
        const std::shared_ptr<JsonMap> held = drafts;
        // A copy: co_return of a value of another type moves from it.
        return {[held]() -> QCoro::Task<std::optional<JsonMap>> {
                    co_return std::optional<JsonMap>(*held);
                },
                [held](JsonMap replacement) -> QCoro::Task<void> {
                    *held = std::move(replacement);
                    co_return;
                }};
    }

    std::shared_ptr<JsonMap> drafts = std::make_shared<JsonMap>();
};

class LayoutSyncEngineTest : public ::testing::Test
{
protected:
    LayoutSyncEngineTest()
        : account(backend.registerAccount())
    {}

    BackendFixture backend;
    TestAccount account;
};

} // namespace

TEST_F(LayoutSyncEngineTest, TwoDevicesChangingTheLayoutOfflineEndWithTheSameLayout)
{
    LayoutDevice a(backend, account.session);
    LayoutDevice b(backend, backend.signIn(account), a.archive.archiveKey);
    const QString work =
        runTask(a.islands.addIsland(QStringLiteral("Работа"), std::nullopt)).islands.front().id;
    runTask(a.islands.assignChat(QStringLiteral("c1"), work));
    runTask(a.pinned.togglePinned(QStringLiteral("c0")));
    EXPECT_FALSE(a.sync());
    EXPECT_TRUE(b.sync());
    ASSERT_EQ(synced(b), synced(a));

    // Both offline: one renames the island, the other moves a chat into it, pins another and
    // folds the island on its own screen.
    runTask(a.islands.renameIsland(work, QStringLiteral("Офис"), QStringLiteral("💼")));
    runTask(b.islands.assignChat(QStringLiteral("c2"), work));
    runTask(b.pinned.togglePinned(QStringLiteral("c3")));
    runTask(b.islands.toggleCollapsed(work));

    // Back online together: both fetch the same version, so the second upload is stale and is
    // merged again on top of the first.
    QCoro::Task<bool> first = a.engine.sync();
    QCoro::Task<bool> second = b.engine.sync();
    runTask(std::move(first));
    runTask(std::move(second));
    // Whichever went first, one more sync each brings the other's last upload.
    a.sync();
    b.sync();

    const Json expected =
        Json::parse(R"({"islands":[{"id":")" + work.toStdString() +
                    R"(","title":"Офис","emoji":"💼"}],"chats":{"c1":")" + work.toStdString() +
                    R"(","c2":")" + work.toStdString() + R"("}})");
    for (LayoutDevice *device : {&a, &b}) {
        const IslandLayout islands = device->islands.load();
        EXPECT_EQ(islands.toJson(false), expected);
        EXPECT_EQ(device->pinned.load().pinned.ids(), QStringList({"c0", "c3"}));
    }
    EXPECT_EQ(synced(a), synced(b));
    EXPECT_TRUE(b.islands.load().islands.front().collapsed);
    EXPECT_FALSE(a.islands.load().islands.front().collapsed);
    const std::optional<ChatLayout> server = serverLayout(a);
    ASSERT_TRUE(server.has_value());
    EXPECT_EQ(canonicalJson(server->withoutDrafts().toJson()).dump(), synced(a));

    // In agreement, neither device writes again, and the version it stored starts no merge.
    const qint64 version = serverVersion(a);
    EXPECT_FALSE(a.sync());
    EXPECT_FALSE(b.sync());
    EXPECT_EQ(serverVersion(a), version);
    EXPECT_FALSE(a.engine.isNewVersion(version));
    EXPECT_TRUE(a.engine.isNewVersion(version + 1));
}

TEST_F(LayoutSyncEngineTest, ARestoredLayoutStandsForTheServersWhileItHoldsNone)
{
    ChatLayout restored = ChatLayout::fromJson(Json::parse(R"({
        "islands": {"islands": [{"id": "i1", "title": "Семья"}], "chats": {"c1": "i1"}},
        "pinned": ["c1"],
        "drafts": {"c1": {"text": "купить хлеб"}}})"));
    MemoryDrafts aDrafts;
    LayoutDevice a(backend, account.session, std::nullopt, LayoutPeers{{}, {}, {}, aDrafts.part()});
    a.engine.seedFromArchive(encodeLayoutBlob(restored));

    EXPECT_TRUE(a.sync());
    EXPECT_EQ(a.islands.load().islands.front().title, QStringLiteral("Семья"));
    EXPECT_EQ(a.islands.load().islandOfChat(QStringLiteral("c1")), QStringLiteral("i1"));
    EXPECT_TRUE(a.pinned.load().isPinned(QStringLiteral("c1")));
    EXPECT_EQ(*aDrafts.drafts, restored.drafts);
    // Uploaded on top of the server's version 0.
    EXPECT_EQ(serverVersion(a), 1);
    EXPECT_EQ(a.engine.lastVersion(), 1);

    // A device with a draft of its own keeps it: drafts arrive only on an empty drafts store.
    MemoryDrafts bDrafts;
    bDrafts.drafts->insert(QStringLiteral("c2"), Json{{"text", "свой черновик"}});
    const JsonMap own = *bDrafts.drafts;
    LayoutDevice b(backend, backend.signIn(account), a.archive.archiveKey,
                   LayoutPeers{{}, {}, {}, bDrafts.part()});
    b.sync();
    EXPECT_EQ(*bDrafts.drafts, own);
    EXPECT_TRUE(b.pinned.load().isPinned(QStringLiteral("c1")));
}

TEST_F(LayoutSyncEngineTest, AnIslandsValueThatCannotBeReadIsLeftAndNotSyncedAsEmpty)
{
    LayoutDevice a(backend, account.session);
    LayoutDevice b(backend, backend.signIn(account), a.archive.archiveKey);
    runTask(a.islands.addIsland(QStringLiteral("Работа"), std::nullopt));
    a.sync();
    const QString damaged = QStringLiteral("{not json");
    runTask(b.preferences().setString(b.islands.key(), damaged));
    runTask(b.pinned.togglePinned(QStringLiteral("c5")));

    b.sync();
    EXPECT_EQ(b.preferences().getString(b.islands.key()), damaged);
    const std::optional<ChatLayout> server = serverLayout(a);
    ASSERT_TRUE(server.has_value());
    EXPECT_TRUE(server->pinnedMuted.isPinned(QStringLiteral("c5")));
    ASSERT_EQ(server->islands.islands.size(), 1);
    EXPECT_EQ(server->islands.islands.front().title, QStringLiteral("Работа"));

    a.sync();
    EXPECT_EQ(a.islands.load().islands.size(), 1);
    EXPECT_TRUE(a.pinned.load().isPinned(QStringLiteral("c5")));
}

namespace {

// A device whose layout sync is bound to the account's own stores on its preferences.
struct StoredPeers
{
    explicit StoredPeers(LayoutDevice &device)
        : knownChats(device.archive.signedIn.userId(), device.preferences())
        , trusted(std::make_shared<TrustedIdentityStore>(device.preferences(),
                                                         device.archive.signedIn.userId()))
        , names(device.preferences(), device.archive.signedIn.userId(),
                device.archive.signedIn.storage())
        , drafts(device.preferences(), device.archive.signedIn.userId(),
                 device.archive.signedIn.storage())
        , engine(device.transport(), device.baseStore(), device.islands, device.pinned,
                 layoutPeersOf(LayoutPeerStores{knownChats, raiser(), trusted, names, drafts}))
    {}

    std::function<QCoro::Task<void>(HiddenPoints)> raiser()
    {
        const std::shared_ptr<HiddenPoints> raised = cursorsRaised;
        return [raised](HiddenPoints points) -> QCoro::Task<void> {
            for (const auto &[chatId, point] : points)
                raised->insert(chatId, point);
            co_return;
        };
    }

    bool sync() { return runTask(engine.sync()); }

    KnownChatsStore knownChats;
    std::shared_ptr<TrustedIdentityStore> trusted;
    ContactNamesStore names;
    DraftStore drafts;
    std::shared_ptr<HiddenPoints> cursorsRaised = std::make_shared<HiddenPoints>();
    LayoutSyncEngine engine;
};

ChatRecord chat(const char *id, std::optional<qint64> hiddenUpTo = std::nullopt)
{
    ChatRecord record;
    record.id = QString::fromLatin1(id);
    record.title = record.id;
    record.hiddenUpTo = hiddenUpTo;
    return record;
}

Json identity(const char *key, Json generation)
{
    return Json{
        {"identity", key}, {"generation", std::move(generation)}, {"devices", Json::object()}};
}

} // namespace

TEST_F(LayoutSyncEngineTest, HiddenChatsNamesAndTrustedIdentitiesReachTheOtherDevice)
{
    LayoutDevice a(backend, account.session);
    LayoutDevice b(backend, backend.signIn(account), a.archive.archiveKey);
    StoredPeers here(a);
    StoredPeers there(b);
    runTask(here.knownChats.save({chat("g1", 40), chat("g2"), chat("g3", 7)}));
    runTask(there.knownChats.save({chat("g1"), chat("g2"), chat("g3", 12)}));
    runTask(here.names.save(ContactNames().withName(QStringLiteral("bob"), "Боб", 1000)));
    runTask(here.trusted->mergeRemote(Json{{"bob", identity("Ym9iLWtleQ==", 2)}}));
    runTask(here.drafts.saveDraft(QStringLiteral("g2"), ChatDraft{.text = "до завтра"}));

    here.sync();
    EXPECT_TRUE(there.sync());

    // g1 becomes hidden there with its cursor raised; g3 keeps the point it had.
    const HiddenPoints hidden = hiddenMapOf(there.knownChats.load());
    EXPECT_EQ(hidden.find(QStringLiteral("g1")) ? *hidden.find(QStringLiteral("g1")) : -1, 40);
    EXPECT_EQ(*hidden.find(QStringLiteral("g3")), 12);
    EXPECT_EQ(there.cursorsRaised->keys(), QStringList{"g1"});
    EXPECT_EQ(runTask(there.names.load()).aliasOf(QStringLiteral("bob")), QStringLiteral("Боб"));
    EXPECT_EQ(there.trusted->trustedIdentityOf(QStringLiteral("bob")).identityKey,
              QStringLiteral("Ym9iLWtleQ=="));
    // The first sync of a device without drafts takes the account's.
    EXPECT_EQ(runTask(there.drafts.readDraft(QStringLiteral("g2")))->text,
              QStringLiteral("до завтра"));
}

TEST_F(LayoutSyncEngineTest, DraftsThatCannotBeReadAreNeitherWrittenOverNorUploadedAsNone)
{
    LayoutDevice a(backend, account.session);
    LayoutDevice b(backend, backend.signIn(account), a.archive.archiveKey);
    StoredPeers here(a);
    StoredPeers there(b);
    runTask(here.drafts.saveDraft(QStringLiteral("g2"), ChatDraft{.text = "до завтра"}));
    here.sync();
    const QString drafts = QStringLiteral("chat_drafts_v2_") + b.archive.signedIn.userId();
    runTask(b.preferences().setString(drafts, QStringLiteral("*damaged*")));
    // An island of its own makes the first sync there upload.
    runTask(b.islands.addIsland(QStringLiteral("Работа"), std::nullopt));

    there.sync();
    EXPECT_EQ(b.preferences().getString(drafts), QStringLiteral("*damaged*"));
    const std::optional<RemoteLayout> server = runTask(a.transport().fetchLayout());
    ASSERT_TRUE(server && server->blob);
    EXPECT_EQ(server->version, 2) << "the island went up";
    EXPECT_EQ(decodeLayoutBlob(*server->blob)->drafts.keys(), QStringList{"g2"});
}

TEST_F(LayoutSyncEngineTest, AMalformedTrustedIdentityIsSkippedAndTheRestStillArrives)
{
    LayoutDevice a(backend, account.session);
    LayoutDevice b(backend, backend.signIn(account), a.archive.archiveKey);
    // Another device wrote one identity with a generation that is not a number.
    ChatLayout written;
    written.trusted.insert(QStringLiteral("eve"), identity("ZXZl", "второе"));
    written.trusted.insert(QStringLiteral("bob"), identity("Ym9i", 1));
    ASSERT_EQ(runTask(a.transport().putLayout(encodeLayoutBlob(written), 0)).kind,
              LayoutPutResult::Kind::stored);

    StoredPeers there(b);
    there.sync();
    EXPECT_EQ(there.trusted->trustedIdentityOf(QStringLiteral("bob")).identityKey,
              QStringLiteral("Ym9i"));
    EXPECT_FALSE(there.trusted->trustedIdentityOf(QStringLiteral("eve")).identityKey.has_value());
    EXPECT_TRUE(
        recorded(QStringLiteral("раскладка с сервера, пропущено: "), CrashSource::optional));
    // The sync went on: the base follows the server's version.
    EXPECT_EQ(runTask(b.baseStore().load()).base->version, 1);
}
