// Anna's computer opens her direct chat with Boris against the local backend: the messages load
// and split at the first unread one, seeing them moves the cursors, Boris's next message comes
// in over the realtime connection, failures show or turn the chat read-only, and the draft with
// its reply target outlives the screen.

#include "app/ui/chat/state/chat_screen_state.h"

#include "app/messaging/attachments/attachment_store.h"
#include "app/messaging/sync/messages_api.h"
#include "app/messaging/sync/sync_engine_test_support.h"
#include "app/server/realtime_client.h"
#include "app/testing/backend_fixture.h"
#include "app/testing/run_task.h"
#include "app/testing/screenshot.h"
#include "app/ui/chat/composer/composer_field.h"
#include "app/ui/chat/composer/composer_row.h"
#include "app/ui/home/chat_screen_params_builder.h"
#include "app/ui/home/home_chats_test_support.h"
#include "app/ui/chat/state/chat_world_test_support.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace kiveta;
using kiveta::testing::BackendFixture;
using kiveta::testing::ChatWorld;
using kiveta::testing::kWaitMs;
using kiveta::testing::Realtime;
using kiveta::testing::groupOf;
using kiveta::testing::Home;
using kiveta::testing::runTask;
using kiveta::testing::TestDevice;
using kiveta::testing::TestPerson;

namespace {

// A finished first refresh is not enough, since a later one may already be running; both must hold
// before a test reads the list.
bool settled(const ChatScreenState &state)
{
    return state.firstRefreshDone() && !state.refreshing();
}

} // namespace

TEST(ChatScreenStateE2eTest, OpensAtTheFirstUnreadAndFollowsTheChat)
{
    ChatWorld world(5);
    const QList<Message> known = world.fetched();
    ASSERT_EQ(known.size(), 5);
    // With the main topic's cursor on the second message, indices 0 and 1 are read and 2 to 4 are
    // not, which gives the split of 2 and the 3 unread checked below. It must be stored before the
    // screen opens, as the split is fixed when the list is laid out.
    runTask(world.home.stores->topicCursors.mergeMax(world.chatId, {{kMainTopicKey, known[1].seq}}));
    Realtime realtime(world.anna.account.session, world.backend.baseUrl());
    ASSERT_TRUE(QTest::qWaitFor([&] { return realtime.client->isConnected(); }, kWaitMs));

    // The params carry a bare pointer to the realtime client. Declared after realtime, the state
    // is destroyed first and does not outlive it.
    ChatScreenState state(world.params(realtime.client.get()));
    EXPECT_FALSE(state.isSendingClosed());
    state.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(state); }, kWaitMs));
    const ChatViewModel &model = state.model();
    ASSERT_EQ(model.visible().size(), 5);
    EXPECT_EQ(model.layout().splitIndex, 2);
    EXPECT_TRUE(model.layout().hasUnread);
    EXPECT_EQ(model.unreadCount(), 3);
    EXPECT_FALSE(state.errorText());

    // Seen reports of an older layout move nothing; the current one's raise every cursor.
    const int generation = model.layout().generation;
    const int reports = world.unreadReports;
    // The cursor stays on known[1] because takeSeen drops indices of another generation: index 4
    // may have named a different row in that layout.
    runTask(state.markSeenUpTo(generation - 1, {4}));
    EXPECT_EQ(world.cursors().value(kMainTopicKey), known[1].seq);
    // Only the largest seq among the rows counts, so rows 3 and 4 also mark row 2 as read and the
    // unread count falls from 3 to 0. Two cursors rise, yet unreadReports grows by one.
    runTask(state.markSeenUpTo(generation, {3, 4}));
    EXPECT_EQ(world.cursors().value(kMainTopicKey), known[4].seq);
    EXPECT_EQ(world.cursors().value(kAllTopicsKey), known[4].seq);
    EXPECT_EQ(model.unreadCount(), 0);
    EXPECT_EQ(world.unreadReports, reports + 1);

    // Boris's next message arrives over the realtime connection, below the split.
    world.writer.send(world.chatId, QStringLiteral("Ещё одно"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.visible().size() == 6; }, kWaitMs));
    EXPECT_EQ(model.visible().last().payload.text, QStringLiteral("Ещё одно"));
    // The layout keeps the seq it split at, so a sixth message with a higher one lands below and
    // the index stays 2. The generation stays too, as layoutList alone raises it.
    EXPECT_EQ(model.layout().splitIndex, 2);
    EXPECT_EQ(model.layout().generation, generation);

    // Boris deletes his first message: it goes from this computer's history too.
    runTask(MessagesApi(world.boris.device().client()).deleteMessage(world.chatId, known[0].seq));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.visible().size() == 5; }, kWaitMs));
    EXPECT_FALSE(model.messageBySeq(known[0].seq));

    // Another view lays the list out anew.
    state.showView(QString());
    // An empty string selects the general topic, where a null view would mean all messages. All
    // five messages belong to that topic, so none drops out, while the new layout starts its seen
    // mark from 0 again.
    EXPECT_EQ(model.layout().generation, generation + 1);
    EXPECT_EQ(model.layout().lastSeenSeq, 0);
    EXPECT_EQ(model.layout().view, QString());
    EXPECT_EQ(model.visible().size(), 5);

    // A failed fetch shows its text until the next refresh; a removed chat goes read-only
    // without one.
    QTest::qWait(300);
    // A refresh left over from the steps above must end before the fault goes in, or it could be
    // the one to fail in place of the refresh below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.refreshing(); }, kWaitMs));
    world.injectMessagesFault(500);
    runTask(state.refresh());
    EXPECT_TRUE(state.errorText());
    EXPECT_FALSE(state.chatGone());
    ASSERT_EQ(world.backend.call("DELETE", QStringLiteral("/_test/faults")).status, 200);
    runTask(state.refresh());
    EXPECT_FALSE(state.errorText());

    // A 404 is taken as the chat being gone and not as a failed fetch, so sending closes but no
    // error text appears.
    world.injectMessagesFault(404);
    runTask(state.refresh());
    EXPECT_TRUE(state.chatGone());
    EXPECT_TRUE(state.isSendingClosed());
    EXPECT_FALSE(state.errorText());
    EXPECT_EQ(model.visible().size(), 5) << "the stored messages stay";

    // Joined again, the chat can send and refreshes once.
    int refreshes = 0;
    // The changed signal can fire several times during one refresh, so the lambda counts only the
    // steps from idle to refreshing. Starting from the present value keeps a refresh already under
    // way out of the count.
    bool wasRefreshing = state.refreshing();
    QObject::connect(&state, &ChatScreenState::changed, [&] {
        if (state.refreshing() && !wasRefreshing)
            ++refreshes;
        wasRefreshing = state.refreshing();
    });
    world.home.bundle->syncEngine->clearGroupGone(world.chatId);
    EXPECT_FALSE(state.chatGone());
    EXPECT_FALSE(state.isSendingClosed());
    // qWaitFor tests its condition first and returns at once if no refresh runs, so the count of 1
    // below also needs the refresh to have started within clearGroupGone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.refreshing(); }, kWaitMs));
    EXPECT_EQ(refreshes, 1);
}

TEST(ChatScreenStateE2eTest, TheDraftAndItsReplyTargetOutliveTheScreen)
{
    ChatWorld world(3);
    QTemporaryDir cache;
    const QString folder = runTask(attachmentsFolder(cache.path()));
    // This file stands for a decrypted copy in the attachment folder. The store made below works
    // on the same cache path, so the file shows which screen clears the copies when it ends.
    const QString plainCopy = QDir(folder).filePath(QStringLiteral("plain2-photo"));
    QFile file(plainCopy);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("jpeg");
    file.close();
    ChatScreenParams params = world.params();
    params.attachments =
        std::make_shared<AttachmentStore>(world.anna.device().client(), std::nullopt, cache.path());

    auto first = std::make_unique<ChatScreenState>(params);
    first->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(*first); }, kWaitMs));
    const Message target = first->model().visible()[1];

    // A topic screen opened from it leaves the decrypted copies its parent still shows.
    std::optional<ChatScreenParams> topicParams;
    QObject::connect(first.get(), &ChatScreenState::topicScreenRequested,
                     [&](const ChatScreenParams &given) { topicParams = given; });
    // The state asks for a topic screen through the signal and leaves building it to the listener,
    // as the test does here. The lambda runs during this call, so topicParams can be checked right
    // after it.
    first->openTopicScreen(QString(), std::nullopt);
    ASSERT_TRUE(topicParams);
    EXPECT_TRUE(topicParams->nested);
    EXPECT_FALSE(topicParams->unreadCount);
    auto topic = std::make_unique<ChatScreenState>(*topicParams);
    topic->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(*topic); }, kWaitMs));
    topic.reset();
    // Copies may be removed only some time after a screen ends, so the test allows for that before
    // it checks that the file is still there.
    QTest::qWait(200);
    EXPECT_TRUE(QFile::exists(plainCopy));

    // Leaving while the draft timer runs saves at once; the chat's screen takes the copies.
    first->setReplyTarget(target);
    first->composer().setText(QStringLiteral("Возьму палатку"));
    first->composer().setSpans({FormatSpan{0, 6, FormatStyle::bold}});
    // No event loop runs between setText and this reset, so the draft timer cannot have fired and
    // the saved text must come from the screen's end.
    first.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(plainCopy); }, kWaitMs));
    DraftStore drafts(world.anna.device().preferences(), world.anna.userId(),
                      world.anna.device().storage());
    const std::optional<ChatDraft> stored = runTask(drafts.readDraft(world.chatId));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->text, QStringLiteral("Возьму палатку"));
    EXPECT_EQ(stored->replyTo, target.seq);

    // A screen left before its draft was read writes nothing over it.
    auto hasty = std::make_unique<ChatScreenState>(world.params());
    hasty->open();
    // Closed before the event loop turns again, this screen still has an empty composer. If it
    // saved that, the stored draft would be lost and the reopened screen below would not show its
    // text.
    hasty.reset();

    ChatScreenState reopened(world.params());
    reopened.open();
    // The draft may arrive later than the refresh ends, so a settled state can still have an empty
    // composer; the wait covers both.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return settled(reopened) && reopened.composer().text() == stored->text; }, kWaitMs));
    EXPECT_EQ(reopened.composer().spans(), stored->formats);
    ASSERT_TRUE(reopened.replyTarget());
    EXPECT_EQ(reopened.replyTarget()->seq, target.seq);
}

TEST(ChatScreenStateE2eTest, TheComposerRowSendsRepliesAndEditsTheLastOwnMessage)
{
    ChatWorld world(2);
    ChatScreenState state(world.params());
    int latest = 0;
    QObject::connect(&state, &ChatScreenState::latestRequested, [&] { ++latest; });
    ComposerRow row(state);
    const auto key = [&](int code) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QApplication::sendEvent(row.field(), &press);
    };
    const auto buttonName = [&] {
        // The button has several tasks, and its accessible name tells which is current: add a
        // photo while the composer is empty, send once it has text, save during an edit.
        return QAccessible::queryAccessibleInterface(row.button())->text(QAccessible::Name);
    };
    state.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(state); }, kWaitMs));
    const Message target = state.model().visible()[0];
    key(Qt::Key_Up);
    EXPECT_FALSE(state.editTarget()) << "nothing of Anna's to edit yet";
    EXPECT_EQ(buttonName(), QStringLiteral("Добавить фото"));

    state.setReplyTarget(target);
    state.composer().setText(QStringLiteral(" Беру палатку "));
    // The span covers the word Беру, 4 characters from index 1, after the leading space. Sending
    // trims the text, so the span must move along and start at 0, as the sent formats below show.
    state.composer().setSpans({FormatSpan{1, 4, FormatStyle::bold}});
    EXPECT_EQ(buttonName(), QStringLiteral("Отправить"));
    row.resize(520, row.sizeHint().height());
    kiveta::testing::saveScreenshot(&row, QStringLiteral("composer_row"), 2.0);
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return latest == 1 && !state.sending(); }, kWaitMs));
    EXPECT_TRUE(state.composer().text().isEmpty());
    EXPECT_FALSE(state.replyTarget());
    const Message sent = state.model().visible().last();
    EXPECT_EQ(sent.payload.text, QStringLiteral("Беру палатку"));
    EXPECT_EQ(sent.payload.formats, (QList<FormatSpan>{{0, 4, FormatStyle::bold}}));
    EXPECT_EQ(sent.payload.replyTo, target.seq);

    // Up in the empty composer takes the message back for editing; Escape gives up the edit.
    key(Qt::Key_Up);
    ASSERT_TRUE(state.editTarget());
    EXPECT_EQ(row.field()->toPlainText(), QStringLiteral("Беру палатку"));
    EXPECT_EQ(buttonName(), QStringLiteral("Сохранить"));
    key(Qt::Key_Escape);
    EXPECT_FALSE(state.editTarget());
    EXPECT_TRUE(state.composer().text().isEmpty());

    // Escape dropped the edit, so Up has to start it again; otherwise Return would send the new
    // text as a message of its own.
    key(Qt::Key_Up);
    state.composer().setText(QStringLiteral("Беру две палатки"));
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // An edit does not rewrite the payload of the message it changes, so payload.text
            // would still give the old words; effectiveText looks the edit up by seq.
            return !state.sending() &&
                   state.model().effectiveText(state.model().visible().last()) ==
                       QStringLiteral("Беру две палатки");
        },
        kWaitMs));
    EXPECT_FALSE(state.editTarget());
    EXPECT_EQ(latest, 1) << "an edit leaves the list where it is";
    EXPECT_FALSE(state.errorText());
}

TEST(ChatScreenStateE2eTest, AChatWithoutItsGroupOpensReadOnlyWithItsStoredMessages)
{
    ChatWorld world(2);
    ASSERT_EQ(world.fetched().size(), 2);
    GroupRecord group = world.home.listed(world.chatId);
    // An empty mlsGroupId marks a chat that has no group on this device, and chatScreenParams
    // answers it with closed sending and the banner.
    group.mlsGroupId.clear();
    ChatScreenServices services;
    services.bundle = world.home.bundle;
    // The callback is set here and yet absent from the params below, so it is the builder that
    // leaves it out for such a chat.
    services.onUnreadChanged = [&](const QString &) { ++world.unreadReports; };
    const ChatScreenParams params = chatScreenParams(services, *world.home.chats, group);
    EXPECT_TRUE(params.sendingClosed);
    EXPECT_EQ(params.closedText, kNoGroupBanner);
    EXPECT_FALSE(params.closedWarning);
    EXPECT_FALSE(params.onUnreadChanged);
    EXPECT_FALSE(params.reloadGroup);
    EXPECT_FALSE(params.unreadCount);

    ChatScreenState state(params);
    state.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(state); }, kWaitMs));
    EXPECT_EQ(state.model().visible().size(), 2);
    EXPECT_EQ(state.model().layout().splitIndex, 2) << "no cursors and no count: after the last";
    EXPECT_FALSE(state.model().layout().hasUnread);
}
