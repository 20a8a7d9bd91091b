// The chat list's pane on a computer signed in to the local backend: its notices close, and each
// of its panels' buttons does what it says.

#include "app/session/session_e2e_test_support.h"
#include "app/ui/home/chat_list_notice.h"
#include "app/ui/home/chat_list_pane.h"
#include "app/ui/home/chat_list_panel.h"
#include "app/ui/home/right_pane_stack.h"
#include "app/ui/widgets/filled_button.h"
#include "app/ui/widgets/icon_button.h"
#include "app/ui/widgets/snack_bar.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;
using namespace std::chrono_literals;

namespace {

// Works because showNotices makes one widget for each item in the same order, so a position in the
// layout is also the position in notices(). Gives null when no notice of the kind is shown.
ChatListNotice *noticeOf(ChatListPane &pane, ChatListNoticeKind kind)
{
    const QList<ChatListNoticeItem> &specs = pane.shown().notices;
    for (int i = 0; i < specs.size(); ++i)
        if (specs[i].kind == kind)
            return pane.notices().value(i);
    return nullptr;
}

bool shows(ChatListPane &pane, ChatListBody body)
{
    return pane.shown().body == body;
}

// A failed ASSERT leaves only this function, not the test that called it, so the test goes on to
// its own checks after a press that did not happen.
void press(QAbstractButton *button)
{
    ASSERT_NE(button, nullptr);
    // A notice that came in shows with the next turn of the event loop.
    ASSERT_TRUE(waitUntil([&] { return button->isVisible(); }, 5s));
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

TEST(ChatListPaneE2eTest, TheReadyPanelFindsAPersonAndTheNoticesClose)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    Computer computer(backend, account.session);
    const QString resetKey = QStringLiteral("registration_reset_") + account.session.userId;
    // Written before the home opens, so the session finds the mark when it starts. The key ends in
    // the user's id, so the mark belongs to this account.
    runTask(computer.preferences.setString(resetKey, QStringLiteral("keysLost")));
    HomePage &page = computer.showHome();
    page.resize(1280, 720);
    page.show();
    ChatListPane &pane = page.chatListPane();
    ASSERT_TRUE(waitUntil([&] { return shows(pane, ChatListBody::ready); }, 60s));

    ChatListPanel *ready = pane.panel();
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->accessibleName(), QStringLiteral("Всё готово — можно общаться"));
    EXPECT_TRUE(ready->content().text.startsWith(QStringLiteral("Прекеев на сервере: ")));
    QSignalSpy find(&pane, &ChatListPane::findPersonRequested);
    press(ready->button());
    // No wait is needed: the click runs onPanelAction, which emits the signal, before mouseClick
    // returns.
    EXPECT_EQ(find.count(), 1);

    // The ready panel may show before this notice does, so the notice has a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return noticeOf(pane, ChatListNoticeKind::email); }, 30s))
        << "a new account's address is not confirmed";
    ChatListNotice *reset = noticeOf(pane, ChatListNoticeKind::registrationReset);
    ASSERT_NE(reset, nullptr);
    EXPECT_TRUE(reset->warning());
    EXPECT_EQ(reset->closeButton()->accessibleName(), QStringLiteral("Понятно"));
    press(reset->closeButton());
    // Checked without a wait, since the notice must be gone from the list by the time the click
    // returns. The stored mark is removed on its own time and is polled for instead.
    EXPECT_EQ(noticeOf(pane, ChatListNoticeKind::registrationReset), nullptr);
    EXPECT_TRUE(waitUntil([&] { return !computer.preferences.getString(resetKey); }, 10s));

    // Looked up again because closing the other notice rebuilt them all; a pointer taken before
    // that click would lead to a widget about to be deleted.
    press(noticeOf(pane, ChatListNoticeKind::email)->closeButton());
    EXPECT_EQ(noticeOf(pane, ChatListNoticeKind::email), nullptr);
    EXPECT_TRUE(waitUntil(
        [&] { return computer.preferences.getBool(HomeState::kEmailNoticeHiddenKey) == true; }, 10s));
}

TEST(ChatListPaneE2eTest, WithoutTheServerTheErrorPanelTriesAgain)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    Computer computer(backend, account.session);
    // Stopped after the account is registered, which needs the server, and before the home opens,
    // so the start itself meets no connection.
    backend.stop();
    HomePage &page = computer.showHome();
    page.resize(1280, 720);
    page.show();
    ChatListPane &pane = page.chatListPane();
    ASSERT_TRUE(waitUntil([&] { return shows(pane, ChatListBody::error); }, 60s))
        << int(pane.shown().body);
    EXPECT_TRUE(pane.shown().error.noConnection);
    EXPECT_EQ(pane.panel()->accessibleName(), QStringLiteral("Нет связи с сервером"));

    // Nobody can be found without a session: the page says so and opens nothing.
    page.findPerson();
    ASSERT_TRUE(waitUntil([&] { return SnackBar::of(page.window()) != nullptr; }));
    EXPECT_EQ(SnackBar::of(page.window())->text(), QStringLiteral("Устройство ещё не готово"));
    EXPECT_FALSE(page.rightPane().canPop());

    // The server must be back before the press, so that the new attempt made by refreshAccount has
    // something to reach.
    backend.start();
    press(pane.panel()->button());
    EXPECT_TRUE(waitUntil([&] { return shows(pane, ChatListBody::ready); }, 60s))
        << int(pane.shown().body);
}

TEST(ChatListPaneE2eTest, AStateThatNoLongerOpensStartsOver)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    Computer computer(backend, account.session);
    computer.showHome();
    // This first run makes the stores, and the file's path is asked for while they are still open.
    // The home is then closed before the key is taken away, so that the next start has to read the
    // state again.
    const QString stateFile = computer.awaitPostStart()->stores->mlsState.stateFile();
    computer.closeHome();
    // The state's key is gone while its file stays: nothing can open it again.
    runTask(SecureKeySlot(account.session.userId, QStringLiteral("mls_state"), computer.storage)
                .remove());
    {
        // Opening for appending keeps what the file holds and creates it if it is missing, so a
        // file is sure to be there and nothing in it is altered. The block closes it before the
        // home opens again.
        QFile state(stateFile);
        ASSERT_TRUE(state.open(QIODevice::Append));
    }

    HomePage &page = computer.showHome();
    page.resize(1280, 720);
    page.show();
    ChatListPane &pane = page.chatListPane();
    // On failure the message gives the number of the body shown and the session's failure text,
    // which tell a start that failed in another way from one that is merely slow.
    ASSERT_TRUE(waitUntil([&] { return shows(pane, ChatListBody::stateLost); }, 30s))
        << int(pane.shown().body) << " " << computer.home().status().failureText().toStdString();
    EXPECT_EQ(pane.panel()->button()->text(), QStringLiteral("Начать заново"));
    press(pane.panel()->button());
    // Starting over has to lead to a working session without the old key, so the test waits for
    // the ready panel and not just for the failure panel to go.
    EXPECT_TRUE(waitUntil([&] { return shows(pane, ChatListBody::ready); }, 60s))
        << int(pane.shown().body);
}
