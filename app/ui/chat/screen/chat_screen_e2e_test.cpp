// The chat screen as Anna sees it against the local backend: Boris's messages read as a list
// with their authors, what she writes and sends with Enter comes below them and reaches Boris,
// a reply shows its bar, topics filter the list and open on screens of their own, what came
// while the connection was down or the window away shows once it is back, and a chat she can no
// longer write to shows why instead of the composer.

#include "app/ui/chat/screen/chat_screen.h"

#include "app/testing/accessible_tree.h"
#include "app/testing/screenshot.h"
#include "app/ui/chat/composer/composer_field.h"
#include "app/ui/chat/message_list/message_list_view.h"
#include "app/ui/chat/state/chat_screen_state.h"
#include "app/ui/chat/state/chat_world_test_support.h"
#include "app/ui/style/app_palette.h"

#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;

namespace {

QStringList rowNames(QWidget *window)
{
    QStringList names;
    QAccessibleInterface *list = findAccessible(window, QAccessible::List, "Сообщения");
    if (!list)
        return names;
    for (int i = 0; i < list->childCount(); ++i)
        names << list->child(i)->text(QAccessible::Name);
    return names;
}

bool settled(const ChatScreen &screen)
{
    return screen.state().firstRefreshDone() && !screen.state().refreshing();
}

} // namespace

TEST(ChatScreenE2eTest, ReadsTheMessagesSendsWithEnterAndShowsTheReplyBar)
{
    ChatWorld world(3);
    Realtime realtime(world.anna.account.session, world.backend.baseUrl());
    ASSERT_TRUE(QTest::qWaitFor([&] { return realtime.client->isConnected(); }, kWaitMs));
    ChatScreen screen(world.params(realtime.client.get()), true);
    screen.resize(720, 640);
    screen.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(screen); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowNames(&screen).size() == 3; }, kWaitMs));
    const QStringList rows = rowNames(&screen);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(rows[i].contains(QStringLiteral("Сообщение %1").arg(i + 1))) << rows[i].toStdString();
    EXPECT_TRUE(unnamedControls(&screen).empty());

    // Typed through the accessibility interface, sent with Enter.
    QAccessibleInterface *field = findAccessible(&screen, QAccessible::EditableText, "Сообщение");
    ASSERT_TRUE(field);
    replaceAccessibleText(field, QStringLiteral("Выходим в семь 🏔️"));
    screen.composerField()->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(screen.composerField(), &enter);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QStringList now = rowNames(&screen);
            return now.size() == 4 && now.last().startsWith(QStringLiteral("Вы: Выходим в семь"));
        },
        kWaitMs))
        << rowNames(&screen).join(" | ").toStdString();
    EXPECT_TRUE(screen.state().composer().text().isEmpty());
    // Boris reads it on his device.
    const GroupRecord chat = world.home.listed(world.chatId);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            runTask(world.writer.engine.fetchGroup(chat));
            const QList<Message> his = runTask(world.writer.engine.messagesOf(world.chatId));
            return !his.isEmpty() && his.last().payload.text == QStringLiteral("Выходим в семь 🏔️");
        },
        kWaitMs));

    // A reply: its bar names the author and drops with its button.
    screen.state().setReplyTarget(screen.state().model().visible().first());
    QAccessibleInterface *drop = findAccessible(&screen, QAccessible::Button, "Не отвечать");
    ASSERT_TRUE(drop);
    for (const bool dark : {false, true}) {
        screen.setPalette(AppPalette::variant(ThemeFamily::standard, dark).toQPalette());
        for (const qreal ratio : {1.0, 2.0})
            saveScreenshot(&screen,
                           QStringLiteral("chat_screen_%1_%2x").arg(dark ? "dark" : "light").arg(int(ratio)),
                           ratio);
    }
    pressAccessible(drop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen.state().replyTarget(); }, 2000));
}

TEST(ChatScreenE2eTest, AChatThatCannotBeWrittenToShowsWhyInsteadOfTheComposer)
{
    ChatWorld world(2);
    ChatScreenParams params = world.params();
    params.sendingClosed = true;
    params.closedText = QStringLiteral("Сообщения на месте.");
    ChatScreen screen(std::move(params), true);
    screen.resize(720, 480);
    screen.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowNames(&screen).size() == 2; }, kWaitMs));
    EXPECT_EQ(findAccessible(&screen, QAccessible::EditableText, "Сообщение"), nullptr);
    EXPECT_NE(findAccessible(&screen, QAccessible::StaticText, "Сообщения на месте."), nullptr);
}

TEST(ChatScreenE2eTest, TopicChipsFilterTheMessagesAndATopicOpensOnAScreenOfItsOwn)
{
    ChatWorld world(2);
    ChatScreen screen(world.params(), true);
    screen.resize(720, 640);
    screen.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(screen); }, kWaitMs));
    // One topic besides the general one: the strip shows both and "Всё".
    TopicOp create;
    create.action = TopicAction::create;
    create.id = QStringLiteral("trip");
    create.title = QStringLiteral("Поездка");
    runTask(screen.state().sendTopicOp(create, std::optional<QString>(create.id)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.state().currentView() == create.id; }, kWaitMs));
    replaceAccessibleText(findAccessible(&screen, QAccessible::EditableText, "Сообщение"),
                          QStringLiteral("Билеты куплены"));
    runTask(screen.state().sendComposer());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowNames(&screen).size() == 1; }, kWaitMs))
        << rowNames(&screen).join(" | ").toStdString();
    EXPECT_TRUE(rowNames(&screen).first().contains(QStringLiteral("Билеты куплены")));

    QAccessibleInterface *all = findAccessible(&screen, QAccessible::Button, "Всё");
    ASSERT_TRUE(all);
    pressAccessible(all);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowNames(&screen).size() == 3; }, kWaitMs))
        << rowNames(&screen).join(" | ").toStdString();

    // A jump to the topic's message from the general topic's view asks for the topic's screen.
    screen.state().showView(QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowNames(&screen).size() == 2; }, kWaitMs));
    QList<ChatScreenParams> asked;
    QObject::connect(&screen, &ChatScreen::topicScreenRequested,
                     [&](const ChatScreenParams &params) { asked.append(params); });
    const Message sent = screen.state().model().allMessages().last();
    screen.state().jumpToMessage(sent.seq);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().nested);
    EXPECT_EQ(asked.first().initialView, create.id);
    ChatScreen topic(asked.first(), false);
    topic.resize(720, 640);
    topic.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowNames(&topic).size() == 1; }, kWaitMs));
    EXPECT_NE(findAccessible(&topic, QAccessible::Button, "Назад"), nullptr);
}

TEST(ChatScreenE2eTest, WhatCameWhileOfflineOrAwayShowsOnReconnectionAndOnReturn)
{
    ChatWorld world(1);
    Realtime realtime(world.anna.account.session, world.backend.baseUrl());
    ASSERT_TRUE(QTest::qWaitFor([&] { return realtime.client->isConnected(); }, kWaitMs));
    ChatScreen screen(world.params(realtime.client.get()), true);
    screen.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(screen) && rowNames(&screen).size() == 1; },
                                kWaitMs));

    // Written while the connection was down: the reconnection brings it.
    realtime.client->disconnect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !realtime.client->isConnected(); }, kWaitMs));
    world.writer.send(world.chatId, QStringLiteral("Пока тебя не было"));
    QTest::qWait(300);
    EXPECT_EQ(rowNames(&screen).size(), 1);
    realtime.client->connect();
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowNames(&screen).size() == 2; }, kWaitMs));

    // Written while the window was away and nothing told the screen: coming back brings it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.state().refreshing(); }, kWaitMs));
    realtime.client->disconnect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !realtime.client->isConnected(); }, kWaitMs));
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    world.writer.send(world.chatId, QStringLiteral("Вернёшься — прочитаешь"));
    QTest::qWait(300);
    EXPECT_EQ(rowNames(&screen).size(), 2);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowNames(&screen).size() == 3; }, kWaitMs));
}
