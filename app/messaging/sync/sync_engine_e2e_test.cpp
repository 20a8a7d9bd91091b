// Messages between people and devices through the real local backend: delivery in order with
// authors checked, edits, reactions and deletions, and an outbox that survives server failures,
// a dead process and commits made while a message waited.

#include "app/messaging/sync/sync_engine.h"

#include "app/bridge/core_functions.h"
#include "app/core/crash_log.h"
#include "app/crypto/crypto_test_support.h"
#include "app/crypto/groups_api.h"
#include "app/messaging/outbox/history_assembly.h"
#include "app/messaging/sync/sync_engine_test_support.h"
#include "app/testing/backend_fixture.h"
#include "app/testing/run_task.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kiveta;
using kiveta::testing::groupOf;
using kiveta::testing::runTask;
using kiveta::testing::TestDevice;
using kiveta::testing::TestPerson;

namespace {

MessagePayload text(const QString &body)
{
    MessagePayload payload;
    payload.text = body;
    return payload;
}

// Leaves out deleted messages and those that are not plain, such as edits and reactions, and
// returns the stored text without applying any edit to it.
QList<QString> textsOf(const QList<Message> &messages)
{
    QList<QString> texts;
    for (const Message &message : messages)
        if (message.isPlain() && !message.deleted)
            texts.append(message.payload.text);
    return texts;
}

// One running copy of the application: a device, its message store and its engine. The store
// is named after the device, as two devices of one account share this process's folders.
struct Client
{
    Client(TestDevice &device_)
        : device(device_)
        , store(kiveta::testing::messageStoreOf(device_))
    {
        restart();
    }

    // A fresh engine and store over the same files, as after the process died.
    void restart()
    {
        // The old engine goes before the store is replaced, so this client never has two engines
        // at once. What it held only in memory is lost, and the new one knows just what the files
        // say.
        engine.reset();
        store = kiveta::testing::messageStoreOf(device);
        SyncEngineSetup setup = kiveta::testing::syncEngineSetupOf(device, store);
        engine = std::make_unique<SyncEngine>(std::move(setup));
    }

    // Asked for anew at each call, so a test that changes the group does not go on with an old
    // record.
    GroupRecord group(const QString &id) { return runTask(groupOf(device.client(), id)); }
    qint64 fetch(const QString &id) { return runTask(engine->fetchGroup(group(id))); }
    QList<Message> history(const QString &id) { return runTask(store.readPage(id)); }
    // Counts the entries of all groups, which is enough here because each test uses one chat.
    int outboxSize() { return int(runTask(store.outboxEntries()).size()); }

    TestDevice &device;
    // Declared before the engine, so the engine is destroyed first.
    AccountMessageStore store;
    std::unique_ptr<SyncEngine> engine;
};

class SyncEngineE2eTest : public ::testing::Test
{
protected:
    // The caller's spec says only how to fail; the path and method set here limit it to posts into
    // this group's messages, so fetches are not affected.
    void fault(const QString &groupId, nlohmann::json spec)
    {
        spec["path"] = (QStringLiteral("/groups/") + groupId + QStringLiteral("/messages")).toStdString();
        spec["method"] = "POST";
        backend.call("POST", QStringLiteral("/_test/faults"), spec);
    }
    // Needed where a fault may have uses left, which would otherwise hit the next step of the
    // test.
    void clearFaults() { backend.call("DELETE", QStringLiteral("/_test/faults")); }

    // The others are only invited by this: each of their devices has to run processInvites before
    // it can take part.
    GroupRecord chatOf(TestPerson &owner, const QStringList &others)
    {
        const GroupRecord created =
            runTask(owner.device().engine().createGroupChat(std::nullopt, others));
        return created;
    }

    kiveta::testing::BackendFixture backend;
};

} // namespace

TEST_F(SyncEngineE2eTest, MessagesReachThePeopleAndDevicesOfAChatInOrderWithTheirAuthors)
{
    TestPerson anna(backend), boris(backend);
    // A second computer would replace the first: the other device is the phone.
    TestDevice &annaSecond = anna.addDevice(backend, backend.signIn(anna.account), true);
    const GroupRecord created = chatOf(anna, {boris.userId()});
    runTask(boris.device().engine().processInvites());
    runTask(annaSecond.engine().processInvites());
    Client annaComputer(anna.device()), annaOther(annaSecond), borisComputer(boris.device());
    const QString id = created.id;

    // Two sends at once, the first one's post held up at the server: they still arrive in order.
    fault(id, {{"delayMs", 300}});
    const GroupRecord chat = annaComputer.group(id);
    // Both tasks are started before either is waited for, so the second send is called while the
    // first one's post is still delayed. The seqs used below, 1 for the first text and 2 for the
    // second, rest on that order being kept.
    auto first = annaComputer.engine->send(chat, text(QStringLiteral("первое")));
    auto second = annaComputer.engine->send(chat, text(QStringLiteral("второе")));
    runTask(std::move(first));
    runTask(std::move(second));
    MessagePayload edit;
    edit.edit = EditPayload{1, QStringLiteral("первое, исправлено")};
    runTask(annaComputer.engine->send(annaComputer.group(id), edit));
    // The two texts and the edit, which is a message of its own with seq 3.
    EXPECT_EQ(borisComputer.fetch(id), 3);
    MessagePayload reaction;
    reaction.reaction = ReactionPayload{1, QStringLiteral("🔥"), false};
    runTask(borisComputer.engine->send(borisComputer.group(id), reaction));
    MessagesApi annaMessages(anna.device().client());
    runTask(annaMessages.deleteMessage(id, 2));
    // Boris stored his reaction as seq 4 when he sent it; the deletion comes with the sync.
    EXPECT_EQ(borisComputer.fetch(id), 0);
    EXPECT_EQ(runTask(borisComputer.engine->syncDeletionsQueued(id)), 1);
    // This device has fetched nothing so far, so it gets all four: two texts, the edit and the
    // reaction. Seq 2 was deleted before this fetch, which is why no deletion sync is needed here
    // for the check on seq 2 below to hold.
    EXPECT_EQ(annaOther.fetch(id), 4);
    // Seqs 1 to 3 were stored when this computer sent them, so only the reaction, seq 4, is new.
    EXPECT_EQ(annaComputer.fetch(id), 1);
    EXPECT_EQ(runTask(annaComputer.engine->syncDeletionsQueued(id)), 1);

    const QString annaDevice = anna.device().device().id;
    const QString borisDevice = boris.device().device().id;
    struct Seen
    {
        const char *who;
        Client &client;
        bool annaIsOwn;
    };
    const Seen views[] = {{"boris", borisComputer, false},
                          {"anna's other device", annaOther, true},
                          {"anna's computer", annaComputer, true}};
    for (const Seen &view : views) {
        const QList<Message> history = view.client.history(id);
        QList<qint64> seqs;
        for (const Message &message : history)
            if (!message.deleted)
                seqs.append(message.seq);
        // One text is left of four messages: seq 2 is deleted, and the edit and the reaction are
        // not plain. Seq 1 still has its first wording, as an edit is stored beside the message
        // and applied only by editsBySeq.
        EXPECT_EQ(textsOf(history), QList<QString>{QStringLiteral("первое")}) << view.who;
        const auto first = std::find_if(history.begin(), history.end(),
                                        [](const Message &m) { return m.seq == 1; });
        ASSERT_NE(first, history.end()) << view.who;
        EXPECT_EQ(first->senderDeviceId, annaDevice) << view.who;
        EXPECT_EQ(first->own, view.annaIsOwn) << view.who;
        EXPECT_TRUE(first->decrypted) << view.who;
        EXPECT_FALSE(seqs.contains(2)) << view.who;

        // Tells authors apart by device, which is why the reactor below is compared with a device
        // id and not a user id.
        const AuthorKeyOf byDevice = [](const Message &m) { return m.senderDeviceId; };
        const auto edits = editsBySeq(history, byDevice);
        ASSERT_TRUE(edits.contains(1)) << view.who;
        EXPECT_EQ(edits[1].text, QStringLiteral("первое, исправлено")) << view.who;
        const auto reactions = reactionsBySeq(history, byDevice);
        ASSERT_TRUE(reactions.contains(1)) << view.who;
        ASSERT_EQ(reactions[1].byReactor.size(), 1) << view.who;
        EXPECT_EQ(reactions[1].byReactor[0].reactor, borisDevice) << view.who;
        EXPECT_EQ(reactions[1].byReactor[0].emoji, QStringLiteral("🔥")) << view.who;
    }
    // A realtime hint that comes twice fetches nothing new.
    EXPECT_EQ(borisComputer.fetch(id), 0);
}

TEST_F(SyncEngineE2eTest, TheOutboxKeepsMessagesThroughServerFailuresAndADeadProcess)
{
    TestPerson anna(backend), boris(backend);
    const QString id = chatOf(anna, {boris.userId()}).id;
    runTask(boris.device().engine().processInvites());
    Client sender(anna.device()), reader(boris.device());

    // Two failures: one for the post made by send, one for the flush after it. The entry has to
    // survive both.
    fault(id, {{"status", 500}, {"count", 2}});
    runTask(sender.engine->send(sender.group(id), text(QStringLiteral("сквозь 500"))));
    EXPECT_EQ(runTask(sender.engine->flushAllOutboxes()), 0);
    EXPECT_EQ(sender.outboxSize(), 1);
    // The client may try a dropped post once more.
    fault(id, {{"drop", true}, {"count", 2}});
    EXPECT_EQ(runTask(sender.engine->flushAllOutboxes()), 0);
    EXPECT_EQ(sender.outboxSize(), 1);
    // If the client did not repeat the dropped post, one drop is still waiting and would spoil the
    // flush below.
    clearFaults();
    EXPECT_EQ(runTask(sender.engine->flushAllOutboxes()), 1);
    EXPECT_EQ(sender.outboxSize(), 0);

    // Written to the outbox, then the process died before the post.
    const OutboxEntry pending =
        runTask(sender.engine->prepareOutgoing(sender.group(id), text(QStringLiteral("после сбоя"))));
    runTask(sender.store.appendOutbox(pending));
    sender.restart();
    // The new engine has only the outbox file to go by. The second flush returns 0, which shows
    // that the delivered entry has left it.
    EXPECT_EQ(runTask(sender.engine->flushAllOutboxes()), 1);
    EXPECT_EQ(runTask(sender.engine->flushAllOutboxes()), 0);

    // Two messages although the first took several attempts; a repeated delivery would make it
    // three.
    EXPECT_EQ(reader.fetch(id), 2);
    EXPECT_EQ(textsOf(reader.history(id)),
              (QList<QString>{QStringLiteral("сквозь 500"), QStringLiteral("после сбоя")}));

    fault(id, {{"status", 400}});
    const OutboxEntry refused =
        runTask(sender.engine->prepareOutgoing(sender.group(id), text(QStringLiteral("нельзя"))));
    runTask(sender.store.appendOutbox(refused));
    // Unlike the 500 above, a 400 is permanent: the entry is dropped at once instead of waiting
    // for another flush.
    EXPECT_EQ(runTask(sender.engine->sendEntry(refused)), DeliveryState::refused);
    EXPECT_EQ(sender.outboxSize(), 0);
    const std::vector<CrashRecord> log = CrashLog().readAll();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().source, CrashSource::delivery);
    // The logged text carries the status and the number of refusals, which is 1 because this entry
    // was posted for the first time.
    EXPECT_TRUE(log.back().error.contains(QStringLiteral("сообщение не ушло: отказ 400; отказов 1")))
        << log.back().error.toStdString();
}

TEST_F(SyncEngineE2eTest, AMessageThatWaitedThroughACommitIsReadableByTheMemberItAdded)
{
    TestPerson anna(backend), boris(backend), carol(backend);
    const QString id = chatOf(anna, {boris.userId()}).id;
    runTask(boris.device().engine().processInvites());
    Client sender(anna.device());

    // Encrypted before Carol is added, so under an epoch whose keys she never gets. Sent as it is,
    // the message would be unreadable to her.
    const OutboxEntry offline =
        runTask(sender.engine->prepareOutgoing(sender.group(id), text(QStringLiteral("офлайн"))));
    runTask(sender.store.appendOutbox(offline));
    // The commit comes from Boris's device, and nothing in the test tells Anna's engine about it
    // before the flush.
    ASSERT_TRUE(runTask(boris.device().engine().addMembers(
        runTask(groupOf(boris.device().client(), id)), {carol.userId()})));
    runTask(carol.device().engine().processInvites());

    // The entry counts as delivered only if the flush brings the group to the new epoch and
    // encrypts the text again for it.
    EXPECT_EQ(runTask(sender.engine->flushAllOutboxes()), 1);
    Client late(carol.device());
    EXPECT_EQ(late.fetch(id), 1);
    const QList<Message> seen = late.history(id);
    ASSERT_EQ(seen.size(), 1);
    // The count alone would not prove this, as a message that cannot be decrypted is stored too,
    // as a placeholder.
    EXPECT_TRUE(seen[0].decrypted);
    EXPECT_EQ(seen[0].payload.text, QStringLiteral("офлайн"));
    EXPECT_EQ(seen[0].senderDeviceId, anna.device().device().id);
}
