// The chat screen's sends between two people through the local backend: what the other side
// receives, what the composer is left with, and what the screen is told when a send fails.

#include "app/ui/chat/composer/chat_sender.h"

#include "app/chats/drafts/draft_store.h"
#include "app/crypto/crypto_test_support.h"
#include "app/messaging/outbox/account_message_store.h"
#include "app/messaging/sync/sync_engine_test_support.h"
#include "app/model/message_body.h"
#include "app/testing/backend_fixture.h"
#include "app/testing/run_task.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace kiveta {
namespace {

using kiveta::testing::runTask;
using kiveta::testing::TestDevice;
using kiveta::testing::TestPerson;
using S = FormatStyle;

// One person's running application: its message store and sync engine.
struct Side
{
    // The store is declared before the engine because the engine's setup is built from it, and
    // members are initialised in order of declaration.
    explicit Side(TestDevice &device_)
        : device(device_)
        , store(kiveta::testing::messageStoreOf(device_))
        , engine(std::make_shared<SyncEngine>(kiveta::testing::syncEngineSetupOf(device_, store)))
    {}

    GroupRecord group(const QString &id)
    {
        return runTask(kiveta::testing::groupOf(device.client(), id));
    }
    QList<Message> fetched(const QString &id)
    {
        // Messages are first brought from the backend and then read from the engine, so the result
        // is what this person really received.
        runTask(engine->fetchGroup(group(id)));
        return runTask(engine->messagesOf(id));
    }

    // Only referred to: the TestPerson that owns the device has to outlive its Side.
    TestDevice &device;
    AccountMessageStore store;
    std::shared_ptr<SyncEngine> engine;
};

// The screen around the sender, recording what it was asked to do.
struct Screen
{
    // Each hook captures this, so the Screen must stay in place and outlive the sender that holds
    // the hooks.
    ChatSendScreen hooks()
    {
        ChatSendScreen screen;
        screen.clearComposer = [this](bool keepAttachments) {
            clears.append(keepAttachments);
            // As on a real screen, clearing leaves nothing in the composer. A failure later in the
            // same send then finds it empty and may put the message back.
            fill = {};
        };
        screen.composerFill = [this] { return fill; };
        screen.restoreComposer = [this](const ComposerRestore &restore) { restored = restore; };
        screen.clearReplyTarget = [this] { ++replyClears; };
        screen.applyMessages = [this](QList<Message> messages,
                                      std::optional<std::optional<QString>> view) {
            // Holds the latest load only, while `views` grows by one for each call, so its index
            // tells which send asked.
            applied = std::move(messages);
            views.append(view);
        };
        screen.scrollToEnd = [this] { ++scrolls; };
        screen.showError = [this](std::exception_ptr, const QString &fallback) {
            errors.append(fallback);
        };
        screen.clearError = [this] { ++errorClears; };
        return screen;
    }

    QList<bool> clears;
    // Starts with text in it, so until a clear empties the fill a failed send would not restore
    // over it.
    ComposerFill fill{true, false};
    std::optional<ComposerRestore> restored;
    int replyClears = 0;
    QList<Message> applied;
    QList<std::optional<std::optional<QString>>> views;
    int scrolls = 0;
    QStringList errors;
    int errorClears = 0;
};

// The pointer leads into the list passed in, so callers keep that list in a variable for as long
// as they read the message; a call on a temporary may only test for null.
const Message *findBy(const QList<Message> &messages,
                      const std::function<bool(const Message &)> &test)
{
    const auto found = std::find_if(messages.begin(), messages.end(), test);
    return found == messages.end() ? nullptr : &*found;
}

class ChatSenderE2eTest : public ::testing::Test
{
protected:
    // Anna creates the chat, and Boris has to process the invite before his side can read it. The
    // sides come after the people whose devices they refer to, and the sender last, with the hooks
    // of the finished screen.
    void SetUp() override
    {
        anna = std::make_unique<TestPerson>(backend);
        boris = std::make_unique<TestPerson>(backend);
        chatId =
            runTask(anna->device().engine().createGroupChat(std::nullopt, {boris->userId()})).id;
        runTask(boris->device().engine().processInvites());
        annaSide = std::make_unique<Side>(anna->device());
        borisSide = std::make_unique<Side>(boris->device());
        sender = std::make_unique<ChatSender>(screen.hooks());
    }

    ChatSendInput input(const QString &text, QList<FormatSpan> formats = {})
    {
        ChatSendInput in;
        in.group = annaSide->group(chatId);
        in.sync = annaSide->engine;
        in.store = annaSide->store;
        in.ownDeviceId = anna->device().device().id;
        // The third part, the mentions, starts empty. Drafts are left unset too, so a test that
        // needs either adds it to the returned input.
        in.composer = {text, std::move(formats), {}};
        return in;
    }
    // Goes straight through the engine, so the recorded screen calls stay untouched. The result is
    // read back from the store because a reply or an edit needs the message's sequence number.
    Message sentByAnna(const QString &text)
    {
        MessagePayload payload;
        payload.text = text;
        runTask(annaSide->engine->send(annaSide->group(chatId), payload));
        const QList<Message> messages = runTask(annaSide->engine->messagesOf(chatId));
        return *findBy(messages, [&](const Message &m) { return m.payload.text == text; });
    }
    void fault(nlohmann::json spec)
    {
        // Limited to posts to this chat's messages, so reads and other requests still work while
        // the fault is set.
        spec["path"] =
            (QStringLiteral("/groups/") + chatId + QStringLiteral("/messages")).toStdString();
        spec["method"] = "POST";
        backend.call("POST", QStringLiteral("/_test/faults"), spec);
    }

    // Members are destroyed in reverse order: the sender before the screen its hooks point to, the
    // sides before the people's devices, and the backend last.
    kiveta::testing::BackendFixture backend;
    std::unique_ptr<TestPerson> anna, boris;
    QString chatId;
    std::unique_ptr<Side> annaSide, borisSide;
    Screen screen;
    std::unique_ptr<ChatSender> sender;
};

TEST_F(ChatSenderE2eTest, aNewMessageArrivesWithItsFormatsMentionsAndReply)
{
    const Message first = sentByAnna(QStringLiteral("первое"));
    // Trimming removes the two leading spaces, so the spans must move with the text: the format at
    // 11 arrives at 9 and the mention at 2 arrives at 0, their lengths unchanged.
    ChatSendInput in = input(QStringLiteral("  привет, жирный мир \n"), {{11, 6, S::bold}});
    in.composer.mentions = {{boris->userId(), 2, 6}};
    in.replyTarget = first;

    // The task runs up to its first real wait as soon as it is called, so the flag is already up
    // on the next line although nobody has awaited it.
    auto running = sender->sendComposer(in);
    EXPECT_TRUE(sender->sending());
    auto second = sender->sendComposer(input(QStringLiteral("второй раз")));
    // The ignored call is finished first, while the other is still unfinished; it must return
    // without touching the screen.
    runTask(std::move(second));
    runTask(std::move(running));
    EXPECT_FALSE(sender->sending());

    const QList<Message> received = borisSide->fetched(chatId);
    const Message *message = findBy(received, [](const Message &m) {
        return m.payload.text == QStringLiteral("привет, жирный мир");
    });
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->payload.formats, (QList<FormatSpan>{{9, 6, S::bold}}));
    EXPECT_EQ(message->payload.mentions, (QList<MentionSpan>{{boris->userId(), 0, 6}}));
    EXPECT_EQ(message->payload.replyTo, first.seq);
    EXPECT_EQ(message->payload.topic, std::nullopt);
    EXPECT_EQ(
        findBy(received,
               [](const Message &m) { return m.payload.text == QStringLiteral("второй раз"); }),
        nullptr)
        << "a send while one runs is ignored";

    // One clear for two calls, and false because a new message takes its photos along.
    EXPECT_EQ(screen.clears, QList<bool>{false});
    EXPECT_TRUE(findBy(screen.applied, [&](const Message &m) { return m.seq == message->seq; }));
    EXPECT_EQ(screen.scrolls, 1);
    EXPECT_TRUE(screen.errors.isEmpty());

    runTask(sender->sendComposer(input(QStringLiteral(" \n "))));
    // Still the single clear from before: a blank composer returns ahead of every screen call.
    EXPECT_EQ(screen.clears.size(), 1) << "a blank composer sends nothing";
}

TEST_F(ChatSenderE2eTest, anEditChangesOnlyTheTextAndLeavesThePhotosInTheComposer)
{
    const Message original = sentByAnna(QStringLiteral("старый текст"));
    PendingAttachment uploaded;
    // One photo is ready and the other has no upload record. In a new message the first would go
    // along; an edit must look at neither.
    uploaded.file = QStringLiteral("photo.jpg");
    uploaded.uploaded = AttachmentRecord{};
    PendingAttachment uploading;
    uploading.file = QStringLiteral("other.jpg");

    ChatSendInput edit = input(QStringLiteral("новый текст"), {{0, 5, S::italic}});
    edit.editTarget = original;
    edit.editedText = original.payload.text;
    edit.pendingAttachments = {uploaded, uploading};
    runTask(sender->sendComposer(edit));
    EXPECT_EQ(screen.clears, QList<bool>{true}) << "the photos stay for the next message";
    // An edit changes a message in its old place, so the list must not jump to the end.
    EXPECT_EQ(screen.scrolls, 0);

    ChatSendInput blank = edit;
    // Whitespace trims to nothing, and the ready photo does not count for an edit, so there is
    // nothing to send and edit mode is not ended either.
    blank.composer.text = QStringLiteral("   ");
    runTask(sender->sendComposer(blank));
    ChatSendInput unchanged = edit;
    // Makes the message on show equal to the composer in both text and formats; a difference in
    // either would send the edit.
    unchanged.editedText = edit.composer.text;
    unchanged.editedFormats = edit.composer.formats;
    runTask(sender->sendComposer(unchanged));
    // The first true is from the edit that went, the second from the unchanged one; the blank one
    // added none.
    EXPECT_EQ(screen.clears, (QList<bool>{true, true})) << "an unchanged edit only ends edit mode";

    const QList<Message> received = borisSide->fetched(chatId);
    QList<Message> edits;
    for (const Message &m : received)
        if (m.payload.edit)
            edits.append(m);
    ASSERT_EQ(edits.size(), 1) << "neither the blank nor the unchanged edit went";
    // The edit travels as a message of its own that names the original by sequence number.
    EXPECT_EQ(edits[0].payload.edit->to, original.seq);
    EXPECT_EQ(edits[0].payload.edit->text, QStringLiteral("новый текст"));
    EXPECT_EQ(edits[0].payload.formats, (QList<FormatSpan>{{0, 5, S::italic}}));
    EXPECT_TRUE(edits[0].payload.files.isEmpty());
    EXPECT_EQ(edits[0].payload.replyTo, std::nullopt);
}

TEST_F(ChatSenderE2eTest, anAnimatedEmojiAndTopicOperationsReachTheOtherSide)
{
    const Message first = sentByAnna(QStringLiteral("первое"));
    // The composer's text is left empty since sendAnimation takes the emoji as its own argument.
    ChatSendInput animation = input(QString());
    animation.replyTarget = first;
    runTask(sender->sendAnimation(animation, QStringLiteral("👍🏻")));
    EXPECT_EQ(screen.replyClears, 1);
    EXPECT_EQ(screen.scrolls, 1);

    TopicOp create{TopicAction::create, QStringLiteral("hike"), QStringLiteral("Поход"),
                   QStringLiteral("⛺")};
    runTask(sender->sendTopicOp(input(QString()), create));
    // The outer optional is set here, so this operation asks the screen to show the topic; the
    // create above leaves it unset.
    runTask(sender->sendTopicOp(input(QString()),
                                TopicOp{TopicAction::close, QStringLiteral("hike")},
                                std::optional<QString>(QStringLiteral("hike"))));
    // One entry each for the emoji, the create and the close, in that order.
    ASSERT_EQ(screen.views.size(), 3);
    EXPECT_EQ(screen.views[1], std::nullopt) << "a create alone keeps the view";
    EXPECT_EQ(screen.views[2], std::optional<std::optional<QString>>(QStringLiteral("hike")));

    // An operation too large with its snapshot goes bare, beside the chat's own snapshot.
    TopicOp rename{TopicAction::edit, QStringLiteral("hike"), QStringLiteral("Поход")};
    // Written in UTF-8, the titles alone take 600 × 60 × 2 = 72000 bytes.
    for (int i = 0; i < 600; ++i)
        rename.snapshot.append(
            {TopicRecord{QStringLiteral("t%1").arg(i), QString(60, QChar(0x0416))}});
    MessagePayload large;
    large.topicOp = rename;
    // Without this the rename could fit the limit and go out by the ordinary path, and the checks
    // on the bare operation would prove nothing.
    ASSERT_GT(encodeMessagePayload(large).size(), kMaxMessageBodyBytes);
    runTask(sender->sendTopicOp(input(QString()), rename));

    ChatSendInput inTopic = input(QStringLiteral("в поход"));
    inTopic.currentView = QStringLiteral("hike");
    // Built from the messages the screen got after the rename, as the topic's title and sign for
    // the hint are looked up in this state.
    inTopic.topics = TopicsState::fromMessages(screen.applied);
    runTask(sender->sendComposer(inTopic));

    const QList<Message> received = borisSide->fetched(chatId);
    const Message *sticker =
        findBy(received, [](const Message &m) { return m.payload.sticker.has_value(); });
    ASSERT_NE(sticker, nullptr);
    // The key joins the hex code points of the emoji and its skin tone, 1f44d and 1f3fb, with an
    // underscore.
    EXPECT_EQ(sticker->payload.sticker, QStringLiteral("1f44d_1f3fb"));
    EXPECT_EQ(sticker->payload.text, QStringLiteral("👍🏻"));
    EXPECT_EQ(sticker->payload.replyTo, first.seq);

    const TopicsState topics = TopicsState::fromMessages(received);
    const std::optional<TopicRecord> hike = topics.topicById(QStringLiteral("hike"));
    ASSERT_TRUE(hike);
    EXPECT_EQ(hike->title, QStringLiteral("Поход"));
    // The close came before the rename, so the rename must not open the topic again.
    EXPECT_TRUE(hike->closed);
    const Message *bareRename = findBy(received, [](const Message &m) {
        return m.payload.topicOp && m.payload.topicOp->action == TopicAction::edit;
    });
    ASSERT_NE(bareRename, nullptr);
    EXPECT_TRUE(bareRename->payload.topicOp->snapshot.isEmpty());
    EXPECT_TRUE(bareRename->payload.service);
    EXPECT_TRUE(findBy(received, [](const Message &m) {
        return m.payload.topicOp && m.payload.topicOp->action == TopicAction::sync;
    })) << "the chat's snapshot went with it";
    const Message *topicMessage = findBy(
        received, [](const Message &m) { return m.payload.text == QStringLiteral("в поход"); });
    ASSERT_NE(topicMessage, nullptr);
    EXPECT_EQ(topicMessage->payload.topic, QStringLiteral("hike"));
    // The rename gave no sign, yet the hint is expected to carry the one set at creation.
    EXPECT_EQ(topicMessage->payload.topicHint,
              (TopicHint{QStringLiteral("Поход"), QStringLiteral("⛺")}));
    EXPECT_TRUE(screen.errors.isEmpty());
}

TEST_F(ChatSenderE2eTest, aSendThatFailsBeforeTheOutboxPutsTheMessageBack)
{
    const Message first = sentByAnna(QStringLiteral("первое"));
    PendingAttachment photo;
    photo.file = QStringLiteral("photo.jpg");
    photo.uploaded = AttachmentRecord{};
    // The leading space is trimmed, so the span at 1 is expected back at 0: what returns to the
    // composer is the trimmed content, not the raw input.
    ChatSendInput broken = input(QStringLiteral(" не уйдёт "), {{1, 2, S::bold}});
    broken.replyTarget = first;
    broken.pendingAttachments = {photo};
    // A group this device holds no state of cannot be encrypted for.
    broken.group.mlsGroupId = QByteArray(32, 'x');
    screen.fill = {};

    runTask(sender->sendComposer(broken));
    ASSERT_TRUE(screen.restored);
    EXPECT_EQ(screen.restored->composer.text, QStringLiteral("не уйдёт"));
    EXPECT_EQ(screen.restored->composer.formats, (QList<FormatSpan>{{0, 2, S::bold}}));
    EXPECT_EQ(screen.restored->attachments.size(), 1);
    // The reply target comes back as a whole message, while the draft below keeps only its
    // sequence number.
    EXPECT_EQ(screen.restored->replyTarget, first);
    EXPECT_EQ(screen.errors, QStringList{ChatSender::kSendFailed});
    EXPECT_FALSE(sender->sending());

    // The screen closed while the send ran: the text waits in the draft of the view.
    DraftStore drafts(anna->device().preferences(), anna->userId(), anna->device().storage());
    broken.drafts = drafts;
    // The empty id is the general topic, not the absence of a view, and the draft has to keep that
    // difference.
    broken.currentView = QString();
    auto running = sender->sendComposer(broken);
    // The photo has no preview to shrink, so the send has already passed its check for a closed
    // screen and is waiting in the engine. Destroying the sender now leads to the draft; the
    // coroutine lives on in `running` with its own copy of the input.
    sender.reset();
    runTask(std::move(running));
    const std::optional<ChatDraft> draft = runTask(drafts.readDraft(chatId));
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->text, QStringLiteral("не уйдёт"));
    EXPECT_EQ(draft->replyTo, first.seq);
    // Compared with an empty string, which an unset view would not equal.
    EXPECT_EQ(draft->view, QString());
}

TEST_F(ChatSenderE2eTest, aChatClosedWhileThePreviewsAreMadeSendsNothing)
{
    QTemporaryDir dir;
    // A real picture on disk, since the smaller preview is made from the file itself.
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString file = dir.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(image.save(file));
    PendingAttachment photo;
    photo.file = file;
    // Filler large enough to exceed the photo's share of the body limit. It forces a new
    // thumbnail, and with it the wait during which the sender is destroyed.
    photo.preview = QByteArray(40000, 'j');
    photo.uploaded = AttachmentRecord{};
    ChatSendInput in = input(QStringLiteral("не успеет"));
    in.pendingAttachments = {photo};

    auto running = sender->sendComposer(in);
    sender.reset();
    runTask(std::move(running));
    // The composer is cleared only after that wait, so no clear shows that the send stopped while
    // the payload was still being built.
    EXPECT_TRUE(screen.clears.isEmpty());
    EXPECT_FALSE(findBy(borisSide->fetched(chatId), [](const Message &m) {
        return m.payload.text == QStringLiteral("не успеет");
    }));
}

TEST_F(ChatSenderE2eTest, aFailedResendSaysWhy)
{
    // The count has to outlast the first send, because the resend below must meet the fault as
    // well.
    fault({{"status", 500}, {"count", 3}});
    MessagePayload payload;
    payload.text = QStringLiteral("через сбой");
    runTask(annaSide->engine->send(annaSide->group(chatId), payload));
    const QList<Message> pending = runTask(annaSide->engine->messagesOf(chatId));
    // A message still in the outbox is known by its outbox id. The pointer leads into `pending`,
    // which lives to the end of the test.
    const Message *waiting =
        findBy(pending, [](const Message &m) { return m.outboxId.has_value(); });
    ASSERT_NE(waiting, nullptr);

    runTask(sender->retrySend(input(QString()), *waiting));
    EXPECT_EQ(screen.errors, QStringList{ChatSender::kResendWaiting});
    // The mark must go after a failed attempt too, or the message could not be resent again.
    EXPECT_FALSE(sender->isResending(*waiting->outboxId));

    // Drops whatever is left of the fault, so the next attempt reaches the server.
    backend.call("DELETE", QStringLiteral("/_test/faults"));
    // The same message object serves again: the failed attempt left its entry in the outbox under
    // the same id.
    runTask(sender->retrySend(input(QString()), *waiting));
    EXPECT_EQ(screen.errors.size(), 1) << "a resend that goes through says nothing";
    // Silence alone would also fit an entry that had vanished, so the arrival on the other side is
    // checked too.
    EXPECT_TRUE(findBy(borisSide->fetched(chatId), [](const Message &m) {
        return m.payload.text == QStringLiteral("через сбой");
    }));
}

} // namespace
} // namespace kiveta
