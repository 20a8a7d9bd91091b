// The chat screen state's steps that need no server: jumps across topics, the close of a topic
// screen whose topic was hidden, and the composer's link preview around an edit.

#include "app/ui/chat/state/chat_screen_state.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace kiveta {
namespace {

using namespace Qt::StringLiterals;

Message message(qint64 seq, std::optional<QString> topic = std::nullopt)
{
    Message m;
    m.seq = seq;
    m.decrypted = true;
    m.payload.text = u"текст"_s;
    m.payload.topic = std::move(topic);
    return m;
}

Message topicOp(qint64 seq, TopicAction action, const QString &id)
{
    Message m = message(seq);
    m.payload.topicOp = TopicOp{action, id, id};
    return m;
}

// Topics a and b, one message in each and one in the general topic.
QList<Message> chat()
{
    // The creating operations come first, so topics a and b exist before their messages. Seq 3
    // lies in a, 4 in b and 5 in the general topic; the jump cases below pick their targets by
    // these numbers.
    return {topicOp(1, TopicAction::create, u"a"_s), topicOp(2, TopicAction::create, u"b"_s),
            message(3, u"a"_s), message(4, u"b"_s), message(5)};
}

// No backend services are set here, so a test feeds the state its messages through applyMessages.
ChatScreenParams paramsOf(bool nested, std::optional<QString> view)
{
    ChatScreenParams params;
    params.group.id = u"chat"_s;
    params.nested = nested;
    params.initialView = std::move(view);
    return params;
}

TEST(ChatScreenState, aJumpIntoAnotherTopicOpensItsScreenOrSwitchesTheView)
{
    struct Case
    {
        const char *name;
        bool nested;
        // As a view, null stands for all messages and an empty string for the general topic, so
        // the two cannot be swapped in the cases.
        std::optional<QString> view;
        qint64 seq;
        // The topic screen asked for, else none.
        std::optional<QString> topicScreen;
        std::optional<QString> viewAfter;
        bool jumps;
    };
    const Case cases[] = {
        {"a top-level topic view opens the other topic's screen", false, u"a"_s, 4, u"b"_s,
         u"a"_s, false},
        {"to the general topic from a top-level topic view", false, u"a"_s, 5, u""_s, u"a"_s,
         false},
        {"a topic screen switches its view", true, u"a"_s, 4, std::nullopt, u"b"_s, true},
        {"the view of all messages only scrolls", false, std::nullopt, 4, std::nullopt,
         std::nullopt, true},
        {"within the view", false, u"a"_s, 3, std::nullopt, u"a"_s, true},
        {"a seq not loaded does nothing", false, std::nullopt, 40, std::nullopt, std::nullopt,
         false},
    };
    for (const Case &c : cases) {
        ChatScreenState state(paramsOf(c.nested, c.view));
        // The jump looks up its target among the loaded messages, so they must go in first; seq 40
        // is not there and leads nowhere.
        state.applyMessages(chat());
        state.showView(c.view);
        QSignalSpy jumps(&state, &ChatScreenState::jumpRequested);
        std::optional<ChatScreenParams> pushed;
        QObject::connect(&state, &ChatScreenState::topicScreenRequested,
                         [&pushed](const ChatScreenParams &params) { pushed = params; });
        state.jumpToMessage(c.seq);
        // Gives signals emitted from the event loop time to arrive, so that an unwanted one shows
        // up before the counts are checked.
        QTest::qWait(20);
        EXPECT_EQ(pushed ? pushed->initialView : std::nullopt, c.topicScreen) << c.name;
        if (pushed) {
            EXPECT_TRUE(pushed->nested) << c.name;
            // The new screen gets the target's seq along with its view, because the scrolling is
            // left to it: this state emits no jumpRequested in those cases.
            EXPECT_EQ(pushed->jumpSeq, c.seq) << c.name;
        }
        EXPECT_EQ(state.currentView(), c.viewAfter) << c.name;
        // This stops the test on a wrong count because jumps[0] is read next. The signal carries a
        // row key such as seq-4, not the bare number.
        ASSERT_EQ(jumps.size(), c.jumps ? 1 : 0) << c.name;
        if (c.jumps) {
            EXPECT_EQ(jumps[0][0].toString(), u"seq-"_s + QString::number(c.seq)) << c.name;
        }
    }
}

TEST(ChatScreenState, aHiddenTopicClosesItsScreenOnceAndLeavesTopLevelViews)
{
    QList<Message> hidden = chat();
    hidden.append(topicOp(6, TopicAction::hide, u"a"_s));

    ChatScreenState topLevel(paramsOf(false, std::nullopt));
    topLevel.applyMessages(chat());
    topLevel.showView(u"a"_s);
    EXPECT_EQ(topLevel.currentView(), u"a"_s);
    topLevel.applyMessages(hidden);
    EXPECT_EQ(topLevel.currentView(), std::nullopt) << "back to all messages";

    ChatScreenState nested(paramsOf(true, u"a"_s));
    QSignalSpy closes(&nested, &ChatScreenState::closeRequested);
    QSignalSpy snacks(&nested, &ChatScreenState::snackRequested);
    nested.showView(u"a"_s);
    nested.applyMessages(hidden);
    // The hide operation is still in the list when it is applied again, so the state must remember
    // that it has already asked to close and shown the notice.
    nested.applyMessages(hidden);
    QTest::qWait(20);
    EXPECT_EQ(closes.size(), 1);
    ASSERT_EQ(snacks.size(), 1);
    EXPECT_EQ(snacks[0][0].toString(), ChatScreenState::kTopicHidden);
}

TEST(ChatScreenState, anEditedMessageGetsNoLinkPreviewAndCancellingEmptiesTheComposer)
{
    ChatScreenState state(paramsOf(false, std::nullopt));
    state.setEditTarget(message(3));
    state.composer().setText(u"смотри https://example.org/trip"_s);
    EXPECT_FALSE(state.linkPreview().loading());
    EXPECT_FALSE(state.linkPreview().currentLink());

    // Cancelling has to clear both the target and the text: a target left behind would keep
    // previews off for the next message, and old text could be sent as a new one.
    state.cancelEdit();
    EXPECT_FALSE(state.editTarget());
    EXPECT_TRUE(state.composer().text().isEmpty());
    state.composer().setText(u"смотри https://example.org/trip"_s);
    EXPECT_TRUE(state.linkPreview().loading()) << "a new message previews its link again";
    state.clearComposerAfterSend();
    EXPECT_FALSE(state.linkPreview().loading());
    EXPECT_TRUE(state.composer().spans().isEmpty());
    state.composer().setText(u"https://example.org/trip"_s);
    EXPECT_TRUE(state.linkPreview().loading()) << "the same link after a send is a new preview";
}

} // namespace
} // namespace kiveta
