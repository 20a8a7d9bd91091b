// Topics reaching a person added to a chat after its start, through the real local backend: the
// newcomer's device asks, a device that knows the topics answers after its delay, and the
// snapshot gives the newcomer the same topics.

#include "app/messaging/sync/sync_engine.h"

#include "app/bridge/core_functions.h"
#include "app/chats/topics_state.h"
#include "app/crypto/crypto_test_support.h"
#include "app/crypto/groups_api.h"
#include "app/messaging/sync/sync_engine_test_support.h"
#include "app/messaging/sync/topic_follow_up.h"
#include "app/testing/backend_fixture.h"
#include "app/testing/run_task.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace kiveta;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using kiveta::testing::groupOf;
using kiveta::testing::runTask;
using kiveta::testing::TestDevice;
using kiveta::testing::TestPerson;
using kiveta::testing::waitUntil;

namespace {

// A device with its message store and engine, answering asks for topics after the given delay.
struct Client
{
    Client(TestDevice &device_, std::chrono::milliseconds answerDelay = 50ms)
        : device(device_)
        , store(kiveta::testing::messageStoreOf(device_))
    {
        SyncEngineSetup setup = kiveta::testing::syncEngineSetupOf(device, store);
        setup.topicAnswerDelay = [answerDelay] { return answerDelay; };
        engine = std::make_unique<SyncEngine>(std::move(setup));
    }

    GroupRecord group(const QString &id) { return runTask(groupOf(device.client(), id)); }
    qint64 fetch(const QString &id) { return runTask(engine->fetchGroup(group(id))); }
    QList<Message> messages(const QString &id) { return runTask(engine->messagesOf(id)); }
    QList<TopicOp> topicOps(const QString &id, TopicAction action)
    {
        QList<TopicOp> ops;
        for (const Message &message : runTask(store.readPage(id))) {
            if (message.payload.topicOp && message.payload.topicOp->action == action)
                ops.append(*message.payload.topicOp);
        }
        return ops;
    }
    TopicsState topics(const QString &id) { return TopicsState::fromMessages(messages(id)); }

    TestDevice &device;
    AccountMessageStore store;
    std::unique_ptr<SyncEngine> engine;
};

MessagePayload topicOp(TopicOp op)
{
    return MessagePayload{.topicOp = std::move(op), .service = true};
}

} // namespace

TEST(TopicFollowUpE2eTest, ALateJoinedDeviceAsksAndOneSnapshotOfAnotherDeviceGivesItTheTopics)
{
    kiveta::testing::BackendFixture backend;
    TestPerson anna(backend), carol(backend), boris(backend);
    const GroupRecord created =
        runTask(anna.device().engine().createGroupChat(std::nullopt, {carol.userId()}));
    ASSERT_EQ(runTask(carol.device().engine().processInvitesQueued()).joined.size(), 1);
    const QString id = created.id;
    Client annaClient(anna.device());
    Client carolClient(carol.device(), 4s);
    runTask(annaClient.engine->send(
        annaClient.group(id),
        topicOp(TopicOp{TopicAction::create, u"route"_s, u"Маршрут"_s, u"⛺"_s})));
    runTask(annaClient.engine->send(annaClient.group(id),
                                    topicOp(TopicOp{TopicAction::create, u"food"_s, u"Еда"_s})));
    ASSERT_EQ(annaClient.topics(id).topics.size(), 2);
    ASSERT_EQ(carolClient.fetch(id), 2);

    ASSERT_TRUE(runTask(anna.device().engine().addMembers(annaClient.group(id), {boris.userId()})));
    ASSERT_EQ(runTask(boris.device().engine().processInvitesQueued()).joined.size(), 1);
    Client borisClient(boris.device());
    ASSERT_GT(borisClient.group(id).joinedAtSeq.value_or(0), 0);

    // Nothing new to store, but the first fetch of a late-joined chat looks at its topics.
    borisClient.fetch(id);
    ASSERT_TRUE(waitUntil([&] { return borisClient.topicOps(id, TopicAction::ask).size() == 1; }));
    EXPECT_TRUE(borisClient.topics(id).isEmpty());

    // Both members who know the topics see the ask; Anna answers first, and Carol, who has
    // Anna's snapshot by the end of her wait, stays silent.
    ASSERT_EQ(carolClient.fetch(id), 1);
    ASSERT_EQ(annaClient.fetch(id), 1);
    ASSERT_TRUE(waitUntil([&] { return !annaClient.topicOps(id, TopicAction::sync).isEmpty(); }));
    ASSERT_EQ(carolClient.fetch(id), 1);
    QTest::qWait(4500);
    EXPECT_EQ(carolClient.fetch(id), 0);
    EXPECT_EQ(carolClient.topicOps(id, TopicAction::sync).size(), 1);
    EXPECT_EQ(runTask(carolClient.store.outboxEntries(id)).size(), 0);

    borisClient.fetch(id);
    EXPECT_EQ(borisClient.topics(id), annaClient.topics(id));
    EXPECT_EQ(borisClient.topics(id).topics[0],
              (TopicRecord{u"route"_s, u"Маршрут"_s, u"⛺"_s, false, false}));
    const GroupRecord group = borisClient.group(id);
    EXPECT_FALSE(
        lacksTopics(borisClient.messages(id), group.joinedAtSeq, boris.device().device().id));
    EXPECT_EQ(borisClient.topicOps(id, TopicAction::ask).size(), 1);
}

TEST(TopicFollowUpE2eTest, ANotesChatNeverAnswers)
{
    kiveta::testing::BackendFixture backend;
    TestPerson anna(backend);
    const GroupRecord notes = runTask(anna.device().engine().createSoloChat(std::nullopt));
    Client annaClient(anna.device());
    runTask(annaClient.engine->answerTopicAsk(notes));
    EXPECT_TRUE(annaClient.messages(notes.id).isEmpty());
}
