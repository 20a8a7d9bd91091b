// The archive flows of one account against the local backend and the real native core.

#include "app/messaging/archive/archive_controller.h"

#include "app/messaging/archive/archive_key_envelope.h"
#include "app/messaging/archive/archive_test_support.h"
#include "app/server/account_auth.h"

#include <QUuid>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;

namespace {

// Keeps the first 12 characters of a random UUID. Id128 prints it without braces or dashes, so
// they are all hex digits and fit a storage service name, an email or a user name alike.
QString uniqueName(const QString &prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// One signed-in device with its store, writer and flags, built afresh for each test. The order of
// the members matters: the device needs the backend, and the controller comes last because it
// takes the device's store and writer, the flags and a lookup that reads serverDeleted.
class ArchiveControllerTest : public ::testing::Test
{
protected:
    ArchiveControllerTest()
        : device(backend, backend.registerAccount().session)
        , flags(device.signedIn.userId(), device.signedIn.preferences())
        , controller(device.store, device.writer, flags, deletedLookup())
    {}

    // The lookup shares the map instead of copying it, so seqs a test inserts after the controller
    // was built are seen at the next call.
    DeletedSeqsLookup deletedLookup()
    {
        auto deleted = serverDeleted;
        return [deleted](QString groupId) -> QCoro::Task<QList<qint64>> {
            // Captures of a coroutine lambda live in the lambda object, not in the coroutine
            // frame, so the map is read at once, with no co_await before it.
            QList<qint64> seqs = deleted->value(groupId);
            co_return seqs;
        };
    }

    // The false keeps the store from passing the page on to the archive: the messages are in the
    // history only, which is the state catchUp has to repair.
    void storeUnarchived(const QList<Message> &messages)
    {
        runTask(device.store.appendHistoryPage(messages, false));
    }

    QList<qint64> storedSeqs(const QString &groupId)
    {
        return runTask(device.store.storedSeqs(groupId));
    }

    BackendFixture backend;
    std::shared_ptr<QHash<QString, QList<qint64>>> serverDeleted =
        std::make_shared<QHash<QString, QList<qint64>>>();
    ArchiveDevice device;
    ArchiveFlags flags;
    ArchiveController controller;
};

// Both ends are included: seqRange(1, 3) gives 1, 2, 3, and a start above the end gives an empty
// list.
QList<qint64> seqRange(qint64 from, qint64 to)
{
    QList<qint64> seqs;
    for (qint64 seq = from; seq <= to; ++seq)
        seqs.append(seq);
    return seqs;
}

} // namespace

TEST_F(ArchiveControllerTest, CatchUpWritesContiguousRunsAndPassesSeqsTheServerDeleted)
{
    const QString chat = QStringLiteral("g1");
    QList<Message> messages = textMessages(chat, 1, 3);
    // Seqs 2 and 3 carry only a place and only a track, so the run also shows that messages
    // without text are written.
    messages[1].payload = MessagePayload{.place = PlacePayload{55.75, 37.62}};
    messages[2].payload = MessagePayload{.track = TrackPayload{.name = QStringLiteral("утро")}};
    messages << textMessage(chat, 5) << textMessage(chat, 6) << textMessage(chat, 8);
    storeUnarchived(messages);
    // 4 was deleted on the server and removed here; 7 has not arrived yet.
    serverDeleted->insert(chat, {4});
    // More than one page of the store.
    storeUnarchived(textMessages(QStringLiteral("g2"), 1, 120));

    runTask(controller.catchUp({chat, QStringLiteral("g2"), QStringLiteral("empty")}));
    // From the start, 1 to 3 are written, 4 is passed because the server lists it as deleted, and
    // 5 and 6 follow. 7 is neither stored nor listed, so the run ends there. 8 waits although it
    // is stored: with the cursor moved past it, a late 7 would stay out of the archive.
    EXPECT_EQ(device.archivedSeqs(chat), (QList<qint64>{1, 2, 3, 5, 6}));
    EXPECT_EQ(device.archivedSeqs(QStringLiteral("g2")), seqRange(1, 120));
    // The chat with no stored messages gets no cursor entry at all.
    EXPECT_EQ(flags.cursors(), (CursorMap{{chat, 6}, {QStringLiteral("g2"), 120}}));

    // Once 7 is stored, the run goes on from cursor 6 and takes both 7 and the waiting 8.
    storeUnarchived({textMessage(chat, 7)});
    runTask(controller.catchUp({chat}));
    EXPECT_EQ(device.archivedSeqs(chat), (QList<qint64>{1, 2, 3, 5, 6, 7, 8}));
    EXPECT_EQ(flags.cursors().value(chat), 8);
    runTask(flags.raiseCursor(chat, 2));
    EXPECT_EQ(flags.cursors().value(chat), 8) << "a cursor never moves back";
}

TEST_F(ArchiveControllerTest, BackfillAddsOnlyWhatTheHistoryLacks)
{
    const QString chat = QStringLiteral("g1");
    // Without the second argument the page is archived as it is stored, so 1 to 4 are on both
    // sides. 5 to 7 go through the writer and are in the archive alone, and 9 is in the history
    // alone.
    runTask(device.store.appendHistoryPage(textMessages(chat, 1, 4)));
    for (const Message &message : textMessages(chat, 5, 7))
        ASSERT_TRUE(runTask(device.writer->write(message)));
    storeUnarchived({textMessage(chat, 9)});

    // The count is of entries read, not of messages added: it is 7 although only 5, 6 and 7 were
    // new, and the second run below gives 7 again.
    EXPECT_EQ(runTask(controller.backfill()), 7);
    EXPECT_EQ(storedSeqs(chat), (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 9}));
    // Compares whole messages, not just seqs: positions 4 to 6 of the page hold what came back
    // from the archive.
    EXPECT_EQ(runTask(device.store.readPage(chat)).mid(4, 3), textMessages(chat, 5, 7));
    EXPECT_EQ(runTask(controller.backfill()), 7);
    EXPECT_EQ(runTask(device.store.readPage(chat)).size(), 8) << "nothing is added twice";
    EXPECT_EQ(device.archivedSeqs(chat), seqRange(1, 7)) << "read-back messages are not written";
}

// A restore that did not read every entry must leave its mark unset; otherwise the next start
// would skip it and the rest of the history would stay missing.
TEST_F(ArchiveControllerTest, ARestoreCutShortIsTriedAgainOnTheNextStart)
{
    const QString chat = QStringLiteral("g1");
    for (const Message &message : textMessages(chat, 1, 5))
        ASSERT_TRUE(runTask(device.writer->write(message)));

    injectFault(backend, QStringLiteral("/archive-blob"), {{"drop", true}, {"count", 100}});
    const auto cut = runTask(controller.restoreOnFirstStart());
    clearFaults(backend);
    // Both ways of being cut short pass here: no result at all, or a count below the 5 entries
    // written.
    EXPECT_LT(cut.value_or(0), 5);
    EXPECT_FALSE(flags.restored());

    QList<qint64> progress;
    ArchiveProgress onProgress = [&progress](qint64 count) { progress.append(count); };
    EXPECT_EQ(runTask(controller.restoreOnFirstStart({}, onProgress)), 5);
    // The reports are running counts, so the last one equals the total. For an empty list
    // value(-1) gives 0, so a restore that reported nothing fails the check instead of reading out
    // of range.
    EXPECT_EQ(progress.value(progress.size() - 1), 5);
    EXPECT_TRUE(flags.restored());
    EXPECT_EQ(storedSeqs(chat), seqRange(1, 5));
    EXPECT_EQ(runTask(controller.restoreOnFirstStart()), std::nullopt) << "once per device";
}

// One sequence through the notice, the prompt, the switch and damaged preferences. Each step
// starts from the state the one before it left, so moving a step changes what the later ones
// should expect.
TEST_F(ArchiveControllerTest, NoticeAndPasswordPromptDecisions)
{
    EXPECT_TRUE(runTask(controller.needsOffer()));
    runTask(controller.markTold());
    EXPECT_FALSE(runTask(controller.needsOffer()));

    // The archive key alone: the password prompt is still due, once.
    EXPECT_TRUE(runTask(controller.needsPasswordPrompt()));
    // Filling the second key slot is what ends the prompt here; markAsked is not called in this
    // test.
    runTask(device.slot(QStringLiteral("account_identity")).write(runTask(newSecretKey())));
    EXPECT_FALSE(runTask(controller.needsPasswordPrompt()));

    runTask(device.store.appendHistoryPage(textMessages(QStringLiteral("g1"), 1, 3)));
    runTask(controller.catchUp({QStringLiteral("g1")}));
    // Switching off gives 3 for the three archived messages. The cursors have to go with the
    // entries: left at 3, they would make a catch-up after switching on again pass over 1 to 3.
    EXPECT_EQ(runTask(controller.setEnabled(false)), 3);
    EXPECT_TRUE(flags.cursors().isEmpty());
    EXPECT_FALSE(device.writer->canWrite());
    EXPECT_FALSE(runTask(controller.needsOffer()));
    EXPECT_EQ(runTask(controller.restoreOnFirstStart()), std::nullopt);
    // Switching on removes nothing, hence 0, and the archive begins empty, as the usage of 0 bytes
    // shows.
    EXPECT_EQ(runTask(controller.setEnabled(true)), 0);
    EXPECT_TRUE(device.writer->canWrite());
    const ArchiveUsage usage = runTask(controller.usage());
    EXPECT_EQ(usage.bytes, 0);

    // Preferences of the wrong kind read as not set.
    Preferences &preferences = device.signedIn.preferences();
    const QString account = device.signedIn.userId();
    runTask(preferences.setString(QStringLiteral("archive_told_") + account, QStringLiteral("да")));
    // The map is read entry by entry: g1 keeps 3, 2.7 is cut to 2, and the string and the null are
    // dropped without costing the others their cursors.
    runTask(preferences.setString(QStringLiteral("archive_cursor_") + account,
                                  QStringLiteral(R"({"g1":3,"g2":"x","g3":2.7,"g4":null})")));
    EXPECT_FALSE(flags.told());
    EXPECT_EQ(flags.cursors(), (CursorMap{{QStringLiteral("g1"), 3}, {QStringLiteral("g3"), 2}}));
    // Text that is not JSON gives an empty map, and no exception reaches the caller.
    runTask(
        preferences.setString(QStringLiteral("archive_cursor_") + account, QStringLiteral("[")));
    EXPECT_TRUE(flags.cursors().isEmpty());
}

// Without the archive key there is no notice to show and nothing to read back; what is due is the
// prompt, until markAsked records that it was shown.
TEST(ArchiveControllerWithoutKey, AsksForThePasswordOnceAndWritesNothing)
{
    BackendFixture backend;
    ArchiveDevice device(backend, backend.registerAccount().session, false);
    ArchiveFlags flags(device.signedIn.userId(), device.signedIn.preferences());
    ArchiveController controller(device.store, device.writer, flags, {});
    runTask(device.store.appendHistory(textMessage(QStringLiteral("g1"), 1)));
    EXPECT_FALSE(runTask(controller.needsOffer()));
    EXPECT_EQ(runTask(controller.backfill()), std::nullopt);
    EXPECT_TRUE(runTask(controller.needsPasswordPrompt()));
    runTask(controller.markAsked());
    EXPECT_FALSE(runTask(controller.needsPasswordPrompt()));
    // The message stored above stays on the device: with no key, no entry of it reaches the
    // server.
    EXPECT_TRUE(runTask(device.writer->api().list(0)).entries.isEmpty());
}

namespace {

// A whole device that signs in with the password: the envelope gives it the archive key.
struct PasswordDevice
{
    // With openEnvelope false the sign-in hook does nothing, which gives a signed-in device that
    // has no archive key yet. The hook captures this, so the object must stay where it was built.
    explicit PasswordDevice(const QUrl &base, bool openEnvelope = true)
        : service(uniqueName(QStringLiteral("kiveta-test-")))
        , preferences(QDir(folders.root()).filePath(QStringLiteral("prefs.json")))
        , sessions(SecureStorage(service), preferences)
        , client(sessions, base)
        , authApi(client)
        , keys(nativeCoreKeys())
        , envelope(client, authApi, sessions, preferences, keys, slotsIn(service))
        , auth(authApi, sessions, preferences, keys, [this, openEnvelope](PasswordKeys derived) {
            return openEnvelope ? envelope.openArchiveKeyEnvelope(std::move(derived)) : nothing();
        })
    {}

    // The store exists only after archive() or history() was called. Wiping in the destructor body
    // runs while the members are still alive.
    ~PasswordDevice()
    {
        if (store)
            runTask(store->wipe());
    }

    // Gives the other branch of the hook a task of the same type as the envelope call, as the
    // conditional operator needs.
    static QCoro::Task<void> nothing() { co_return; }

    // Both keys go under this device's own service name, the same one archive() builds its
    // AccountKeys from; under another name the writer would not find its key.
    static StoreArchiveKeys slotsIn(QString service)
    {
        return [service](QString account, QByteArray archiveKey,
                         QByteArray identityKey) -> QCoro::Task<void> {
            co_await SecureKeySlot(account, QStringLiteral("archive_master"),
                                   SecureStorage(service))
                .write(archiveKey);
            co_await SecureKeySlot(account, QStringLiteral("account_identity"),
                                   SecureStorage(service))
                .write(identityKey);
        };
    }

    // The account's store and flows, once a session is stored.
    ArchiveController &archive()
    {
        // Built on first use because the account id comes from the session, which exists only
        // after registering or signing in. Later calls return the same controller, even if the
        // session has changed.
        if (!controller) {
            const QString account = sessions.current()->userId;
            AccountKeys accountKeys(account, SecureStorage(service));
            auto writer = std::make_shared<const ArchiveWriter>(
                ArchiveApi(client, QStringLiteral("127.0.0.1")), accountKeys);
            store.emplace(account, SecureStorage(service), writer);
            controller.emplace(*store, writer, ArchiveFlags(account, preferences),
                               DeletedSeqsLookup());
        }
        return *controller;
    }

    AccountMessageStore &history()
    {
        // Called for its effect: it fills the store that the next line dereferences.
        archive();
        return *store;
    }

    // Declaration order is construction order: folders gives preferences its path, service names
    // the storage of the sessions and key slots, and auth follows the envelope its hook calls.
    // Destruction runs backwards, so the controller goes before the store, and both before the
    // client.
    TempAppFolders folders;
    QString service;
    Preferences preferences;
    SessionStore sessions;
    ApiClient client;
    AuthApi authApi;
    NativeKeys keys;
    ArchiveKeyEnvelope envelope;
    AccountAuth auth;
    std::optional<AccountMessageStore> store;
    std::optional<ArchiveController> controller;
};

} // namespace

// The two devices share nothing but the server and the password. The first archives 150 and 60
// messages, and the second must end up with the same 210.
TEST(ArchiveRestore, AFreshDeviceGetsTheHistoryAfterSignInWithThePassword)
{
    startNativeCoreOnce();
    BackendFixture backend;
    const QString email =
        uniqueName(QStringLiteral("road.")).toLower() + QStringLiteral("@example.org");
    const QString password = QStringLiteral("долгая дорога 2026");
    QList<Message> written = textMessages(QStringLiteral("g1"), 1, 150);
    written << textMessages(QStringLiteral("g2"), 1, 60);
    {
        // The block ends the first device, whose destructor wipes its local store, before the
        // second one starts.
        PasswordDevice first(backend.baseUrl());
        runTask(first.auth.registerAccount(QStringLiteral("Путник"), email, password,
                                           uniqueName(QStringLiteral("u")).toLower()));
        // The append archives while it stores, so the writer's key is loaded first.
        runTask(first.archive().writer().loadKey());
        runTask(first.history().appendHistoryPage(written));
    }

    PasswordDevice fresh(backend.baseUrl());
    runTask(fresh.auth.signIn(email, password));
    // Signing in opened the envelope and filled both key slots, so there is nothing left to ask
    // for.
    EXPECT_FALSE(runTask(fresh.archive().needsPasswordPrompt()));
    EXPECT_EQ(runTask(fresh.archive().restoreOnFirstStart()), 210);
    // The limit of 1000 is above the size of either chat, so each call gives the whole chat, and
    // g1 before g2 matches the order of written.
    QList<Message> restored = runTask(fresh.history().latest(QStringLiteral("g1"), 1000));
    restored << runTask(fresh.history().latest(QStringLiteral("g2"), 1000));
    EXPECT_EQ(restored, written);

    // A wrong password opens nothing: no key, nothing restored, the prompt is due; and a
    // password change refuses to drop the archive.
    PasswordDevice other(backend.baseUrl(), false);
    // The right password signs in, but the hook is off, so the wrong keys below are the first ones
    // tried on the envelope.
    runTask(other.auth.signIn(email, password));
    // The account's real parameters are used, so the password is the only thing wrong with the
    // derived keys.
    const KdfParams params = runTask(other.authApi.fetchKdfParams(email));
    const PasswordKeys wrong =
        runTask(derivePasswordKeys(other.keys, QStringLiteral("не та дорога"), params));
    runTask(other.envelope.openArchiveKeyEnvelope(wrong));
    EXPECT_EQ(runTask(other.archive().restoreOnFirstStart()), std::nullopt);
    EXPECT_TRUE(runTask(other.archive().needsPasswordPrompt()));
    EXPECT_THROW(runTask(other.envelope.changePassword(QStringLiteral("не та дорога"), false, email,
                                                       QStringLiteral("новая дорога 2027"))),
                 ArchiveEnvelopeLocked);
}
