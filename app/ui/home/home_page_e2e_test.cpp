// The signed-in page on a computer signed in to the local backend: the chats another person made
// with this account show in the page's chat list, read as an assistive tool reads them; the
// search narrows them, a chat opens in the right pane and Escape closes it, a section switch
// keeps the open chat aside; the handle between the panes sets the list's width for this page
// and the next.

#include "app/core/display_settings.h"
#include "app/crypto/crypto_test_support.h"
#include "app/messaging/sync/sync_engine_test_support.h"
#include "app/session/session_e2e_test_support.h"
#include "app/testing/accessible_tree.h"
#include "app/testing/screenshot.h"
#include "app/ui/home/archive_notices.h"
#include "app/ui/home/chat_list_model.h"
#include "app/ui/chat/screen/chat_screen.h"
#include "app/ui/home/chat_list_view.h"
#include "app/ui/home/desktop_nav_rail.h"
#include "app/ui/home/home_app_bar.h"
#include "app/ui/home/home_search_field.h"
#include "app/ui/home/home_state.h"
#include "app/ui/home/pane_handle.h"
#include "app/ui/home/right_pane_stack.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/icon_button.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;
using namespace std::chrono_literals;

namespace {

// The list's items as a screen reader reads them.
QStringList listedItems(HomePage &page)
{
    QStringList items;
    // The list is looked up afresh on each call, so a poll sees the tree as it is at that moment.
    // No list and an empty list both give an empty result.
    QAccessibleInterface *list =
        findAccessible(&page, QAccessible::List, QStringLiteral("Список чатов"));
    if (!list)
        return items;
    for (int i = 0; i < list->childCount(); ++i)
        items << list->child(i)->text(QAccessible::Name);
    return items;
}

// Enter on the chat's row, as the keyboard opens it.
void openByKeyboard(HomePage &page, const QString &chatId)
{
    ChatListView &list = page.chatList();
    const int row = static_cast<ChatListModel *>(list.model())->rowOfKey(chatId);
    // The assertion leaves only this helper, and the calling test goes on. A chat the list does
    // not hold yet therefore fails here without a key being sent.
    ASSERT_GE(row, 0);
    list.setFocus();
    // The row is made current before Return is sent, because the key carries no chat of its own.
    list.setCurrentIndex(list.model()->index(row, 0));
    QTest::keyClick(&list, Qt::Key_Return);
}

// Gives an empty string when nothing lies over the pane's bottom page, so comparing with a title
// checks both that a page is open and which one it is.
QString shownPage(HomePage &page)
{
    return page.rightPane().canPop() ? page.rightPane().top()->accessibleName() : QString();
}

// The key goes to the widget passed in, whichever one has the focus; a press that widget ignores
// travels on to its parents.
void sendEscape(QWidget *to)
{
    QTest::keyClick(to, Qt::Key_Escape);
}

// Finishes at once without a choice, so nothing that awaits the answer is held up.
QCoro::Task<std::optional<ArchiveNoticeChoice>> closedNotice()
{
    co_return std::nullopt;
}

QCoro::Task<PasswordConfirmResult> declinedPrompt(QString)
{
    co_return PasswordConfirmResult::declined;
}

QCoro::Task<void> noNotice(QString)
{
    co_return;
}

// The archive's notice may show over the page at a start and take the keyboard; these tests
// answer it without a dialog.
void answerArchiveQuietly(HomeState &home)
{
    ArchiveNoticeUi ui;
    ui.askNotice = closedNotice;
    ui.askPassword = declinedPrompt;
    ui.shortPasswordNotice = noNotice;
    ui.showSnack = [](const QString &) {};
    home.archiveNotices().setUi(std::move(ui));
}

} // namespace

TEST(HomePageE2eTest, TheChatListShowsTheChatsByNameWithTheirUnreadCounts)
{
    // Declared first and so destroyed last: the computer and the other person below are built on
    // it.
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    Computer computer(backend, account.session);
    HomePage &page = computer.showHome();
    page.resize(1280, 720);
    page.show();
    // The chats below are made only after this wait, so a page already on screen has to pick them
    // up.
    computer.awaitPostStart();

    TestPerson boris(backend);
    // This record is kept because the messages go to its id. The second chat's record is dropped:
    // that chat stays empty and stands for a row without an unread count.
    const GroupRecord trip = runTask(
        boris.device().engine().createGroupChat(QStringLiteral("Поход"), {account.session.userId}));
    runTask(
        boris.device().engine().createGroupChat(QStringLiteral("Дача"), {account.session.userId}));
    // Declared before the engine that is set up from it, so it is destroyed after that engine.
    AccountMessageStore borisStore = messageStoreOf(boris.device());
    SyncEngine borisSync(syncEngineSetupOf(boris.device(), borisStore));
    // The two texts are sent one after the other, each to a freshly fetched group record, and make
    // up the count of 2 awaited below.
    for (const QString &text :
         {QStringLiteral("Выходим в семь"), QStringLiteral("Берём палатку")}) {
        MessagePayload payload;
        payload.text = text;
        runTask(borisSync.send(runTask(groupOf(boris.device().client(), trip.id)), payload));
    }

    // The name is matched together with the ". " after it, so "Поход" does not take a row called
    // "Поход на Эльбрус". The first matching row decides. An empty count means the row must not
    // mention unread messages at all; otherwise the row must end with the count, so a row still at
    // "Непрочитанных: 1" does not pass for 2.
    const auto shows = [&](const QString &name, const QString &unread) {
        for (const QString &item : listedItems(page))
            if (item.startsWith(name + QStringLiteral(". ")))
                return unread.isEmpty() ? !item.contains(QStringLiteral("Непрочитанных"))
                                        : item.endsWith(unread);
        return false;
    };
    // Both rows must be right in the same poll. The count may pass through 1 on its way, and that
    // only prolongs the wait.
    EXPECT_TRUE(waitUntil(
        [&] {
            return shows(QStringLiteral("Поход"), QStringLiteral("Непрочитанных: 2")) &&
                   shows(QStringLiteral("Дача"), QString());
        },
        60s))
        << listedItems(page).join(QLatin1Char('\n')).toStdString();
    // Among these names only the chat list is looked up as a list; the others have to be buttons.
    for (const QString &name : {QStringLiteral("Чаты"), QStringLiteral("Инфо"),
                                QStringLiteral("Настройки"), QStringLiteral("Меню чатов"),
                                QStringLiteral("Список чатов")})
        EXPECT_TRUE(findAccessible(&page, name == QStringLiteral("Список чатов")
                                              ? QAccessible::List
                                              : QAccessible::Button,
                                   name))
            << name.toStdString();
    EXPECT_TRUE(findAccessible(&page, QAccessible::EditableText, QStringLiteral("Поиск")));
    // Compared with an empty vector rather than tested for emptiness, so a failure prints the
    // names of the controls found.
    EXPECT_EQ(unnamedControls(&page), std::vector<std::string>());
}

TEST(HomePageE2eTest, SearchNarrowsTheListAndChatsOpenInTheRightPaneAndCloseWithEscape)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    Computer computer(backend, account.session);
    // The new account's e-mail notice would stand in the keyboard's way below.
    runTask(computer.preferences.setBool(HomeState::kEmailNoticeHiddenKey, true));
    // The preference has to be stored before this point: HomeState reads the flag when its
    // constructor starts loading the own profile, and does not watch it afterwards.
    HomePage &page = computer.showHome();
    answerArchiveQuietly(computer.home());
    page.resize(1280, 720);
    page.show();
    // A widget reports hasFocus() only inside the active window, and the focus checks below depend
    // on that.
    QApplication::setActiveWindow(&page);
    computer.awaitPostStart();
    TestPerson boris(backend);
    const GroupRecord trip = runTask(
        boris.device().engine().createGroupChat(QStringLiteral("Поход"), {account.session.userId}));
    const GroupRecord hut = runTask(
        boris.device().engine().createGroupChat(QStringLiteral("Ежи"), {account.session.userId}));
    // Every later step needs both rows, so the test stops here if they do not arrive.
    ASSERT_TRUE(waitUntil([&] { return listedItems(page).size() == 2; }, 60s));

    // The search folds case and ё, and Escape clears it and hands the keyboard to the list.
    HomeSearchField &search = page.search();
    // setText raises textChanged just as typing does, so the filter runs on it. "ЁЖ" folds to
    // "еж", which occurs in "Ежи" and not in "Поход", leaving one row.
    search.edit()->setFocus();
    search.edit()->setText(QStringLiteral("ЁЖ"));
    // A refresh may publish meanwhile; the list settles on the one match.
    EXPECT_TRUE(waitUntil([&] {
        const QStringList items = listedItems(page);
        return items.size() == 1 && items.first().startsWith(QStringLiteral("Ежи. "));
    })) << listedItems(page).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(search.clearButton()->isVisible());
    // HomeSearchField filters its edit's events, so it handles this key before the edit does: it
    // empties the text, drops the focus and emits left().
    sendEscape(search.edit());
    EXPECT_EQ(search.text(), QString());
    EXPECT_FALSE(search.clearButton()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return listedItems(page).size() == 2; }));
    // The field only gives the focus up; that the list has it now shows that left() was acted on.
    EXPECT_TRUE(page.chatList().hasFocus());

    openByKeyboard(page, trip.id);
    EXPECT_EQ(shownPage(page), QStringLiteral("Поход"));
    EXPECT_EQ(computer.home().chats().openChatId(), trip.id);
    // A QPointer turns null if the page is deleted, so a page built anew for the same chat cannot
    // pass the comparison below through a stale address.
    const QPointer<QWidget> tripPage = page.rightPane().top();
    openByKeyboard(page, trip.id);
    EXPECT_EQ(page.rightPane().top(), tripPage.data()) << "the chat shown stays as it is";
    openByKeyboard(page, hut.id);
    EXPECT_EQ(shownPage(page), QStringLiteral("Ежи"));
    // A chat pushed on top of the first one would make the count 3.
    EXPECT_EQ(page.rightPane().count(), 2) << "another chat replaces the one shown";

    // Leaving the chats keeps the chat aside and clears the search; coming back reopens it.
    search.edit()->setText(QStringLiteral("по"));
    // The filter just typed matches "Поход" but not the open "Ежи", so the chat set aside here is
    // one whose row the search is hiding.
    page.rail().item(AppTab::settings)->click();
    EXPECT_FALSE(page.rightPane().canPop());
    // The id has to go along with the page: HomeState::onMessageArrived notes a new message only
    // for a chat that is not the open one.
    EXPECT_EQ(computer.home().chats().openChatId(), std::nullopt);
    EXPECT_EQ(search.text(), QString());
    // A section not built yet is null, so this stops the test before the pointer is used.
    ASSERT_TRUE(page.section(AppTab::settings));
    EXPECT_TRUE(page.section(AppTab::settings)->isVisible());
    EXPECT_FALSE(page.section(AppTab::info)) << "a section is built on its first visit";
    EXPECT_TRUE(page.text().contains(QStringLiteral("все службы аккаунта запущены")));
    page.rail().item(AppTab::chats)->click();
    EXPECT_EQ(shownPage(page), QStringLiteral("Ежи"));
    EXPECT_EQ(computer.home().chats().openChatId(), hut.id);

    // Escape inside the right pane closes the chat; in the list it does nothing.
    sendEscape(&page.chatList());
    EXPECT_EQ(shownPage(page), QStringLiteral("Ежи"));
    // The focus is moved into the pane first, so the check at the end of this step shows that
    // closing the chat hands it back to the list.
    page.rightPane().top()->setFocus();
    sendEscape(page.rightPane().top());
    EXPECT_FALSE(page.rightPane().canPop());
    // The pane, the navigation and the chats' own state each tell whether a chat is open, and all
    // three have to agree after the close.
    EXPECT_EQ(page.navigation().shownChat(), std::nullopt);
    EXPECT_EQ(computer.home().chats().openChatId(), std::nullopt);
    EXPECT_TRUE(page.chatList().hasFocus());

    // The keyboard goes from the rail to the search, the list and the chat shown.
    openByKeyboard(page, trip.id);
    page.rail().item(AppTab::chats)->setFocus();
    QStringList order;
    // Each Tab goes to the widget focused at that moment, so the walk continues from the previous
    // stop. The starting item is not recorded. The search is empty, its clear button is hidden,
    // and so the button is no stop between the search and the list.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->accessibleName();
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("Инфо"), QStringLiteral("Настройки"),
                                  QStringLiteral("Меню чатов"), QStringLiteral("Поиск"),
                                  QStringLiteral("Список чатов"), QStringLiteral("Поход")}));

    // Up and Down move along the rail, Enter selects.
    page.rail().item(AppTab::chats)->setFocus();
    // The arrow is checked for the focus alone; the section is checked after Return.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), page.rail().item(AppTab::info));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(page.navigation().current(), AppTab::info);
    // The focus has to stay on the rail after the selection, since the Up below starts from it.
    EXPECT_EQ(QApplication::focusWidget(), page.rail().item(AppTab::info));
    EXPECT_TRUE(page.rail().item(AppTab::info)->isChecked());
    EXPECT_FALSE(page.rightPane().canPop()) << "the chat is kept aside";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), page.rail().item(AppTab::chats));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(page.navigation().current(), AppTab::chats);
    EXPECT_EQ(shownPage(page), QStringLiteral("Поход"));
    // Empties the right pane, so the canPop() check after the next screen closes speaks of that
    // screen alone.
    sendEscape(page.rightPane().top());

    // A screen not built yet opens in the right pane as a page that says so.
    QMenu *menu = page.chatsBar().menu();
    ASSERT_TRUE(menu);
    QStringList items;
    for (QAction *action : menu->actions())
        items << action->text();
    // The whole menu is compared in order because its entries are then triggered by position:
    // index 2, counted from zero, is "Новая группа".
    EXPECT_EQ(items, (QStringList{QStringLiteral("Обновить"), QStringLiteral("Найти собеседника"),
                                  QStringLiteral("Новая группа"),
                                  QStringLiteral("Необитаемый остров")}));
    menu->actions().at(2)->trigger();
    EXPECT_EQ(shownPage(page), QStringLiteral("Новая группа"));
    sendEscape(page.rightPane().top());
    EXPECT_FALSE(page.rightPane().canPop());

    // One pane: the chat covers the list until Escape brings it back.
    page.resize(860, 720);
    // At 1280 the list and the pane stand side by side; at 860 only one of them fits, and with
    // nothing open it is the list.
    EXPECT_TRUE(page.chatList().isVisible());
    EXPECT_FALSE(page.rightPane().isVisible());
    openByKeyboard(page, trip.id);
    EXPECT_FALSE(page.chatList().isVisible());
    ASSERT_TRUE(page.rightPane().isVisible());
    // The keyboard is in the chat: its composer takes what is typed.
    EXPECT_TRUE(page.rightPane().top()->isAncestorOf(QApplication::focusWidget()));
    sendEscape(page.rightPane().top());
    EXPECT_TRUE(page.chatList().isVisible());
    EXPECT_FALSE(page.rightPane().isVisible());
}

TEST(HomePageE2eTest, TheMenuFindsAPersonAndWritingOpensTheirChatInTheRightPane)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    Computer computer(backend, account.session);
    HomePage &page = computer.showHome();
    answerArchiveQuietly(computer.home());
    page.resize(1280, 720);
    page.show();
    computer.awaitPostStart();
    page.selectTab(AppTab::chats);
    TestPerson boris(backend);

    // Index 1 is "Найти собеседника" in the menu. HomeState::openFindPerson waits for the session
    // before it shows its screen, so the title is polled for rather than expected at once.
    page.chatsBar().menu()->actions().at(1)->trigger();
    ASSERT_TRUE(waitUntil([&] { return shownPage(page) == QStringLiteral("Найти собеседника"); }));
    QAccessibleInterface *nick =
        findAccessible(&page, QAccessible::EditableText, QStringLiteral("Ник"));
    ASSERT_TRUE(nick);
    replaceAccessibleText(nick, boris.account.username);
    pressAccessible(findAccessible(&page, QAccessible::Button, QStringLiteral("Найти")));
    // Set by the lambda on each poll, so what is pressed after the wait is the button found by the
    // last one.
    QAccessibleInterface *write = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        write = findAccessible(&page, QAccessible::Button, QStringLiteral("Написать"));
        return write != nullptr;
    }));
    pressAccessible(write);

    // The screen closes, the session starts again and the chat opens once the list holds it.
    const auto shownChat = [&]() -> std::optional<GroupRecord> {
        // There is no chat to report when the top page is not a chat screen, when nothing can be
        // popped, or when the list has no row for that chat. The test therefore waits for the page
        // and the row together.
        auto *chat = qobject_cast<ChatScreen *>(page.rightPane().top());
        const auto *model = static_cast<ChatListModel *>(page.chatList().model());
        const int row = chat && page.rightPane().canPop() ? model->rowOfKey(chat->chatId()) : -1;
        return row < 0 ? std::nullopt : std::optional(model->rowAt(row).chat);
    };
    // Once the find screen returns a chat, HomeState::refreshAccount clears the listed groups and
    // starts the session again. The row is missing until the new start brings it, hence the long
    // limit.
    ASSERT_TRUE(waitUntil([&] { return shownChat().has_value(); }, 60s)) << shownPage(page).toStdString();
    EXPECT_TRUE(shownChat()->isDirect);
    EXPECT_EQ(computer.home().chats().openChatId(), shownChat()->id);
    // The other person's device asks the server on its own: exactly one chat with the same id
    // means that both sides share it.
    const QList<GroupRecord> borisChats = runTask(GroupsApi(boris.device().client()).listGroups());
    ASSERT_EQ(borisChats.size(), 1);
    EXPECT_EQ(borisChats[0].id, shownChat()->id);

    // A link naming the person opens the screen with them looked up by id.
    page.openRequestedPerson(boris.userId());
    EXPECT_TRUE(waitUntil([&] {
        return shownPage(page) == QStringLiteral("Найти собеседника") &&
               findAccessible(&page, QAccessible::Button, QStringLiteral("Написать"));
    }));
}

TEST(HomePageE2eTest, AChatAskedForFromOutsideOpensInTheChatsOnceTheListHoldsIt)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    Computer computer(backend, account.session);
    HomePage &page = computer.showHome();
    answerArchiveQuietly(computer.home());
    page.resize(1280, 720);
    page.show();
    // The bundle is kept for its group engine, through which this account leaves the chat at the
    // end.
    const SessionBundlePtr bundle = computer.awaitPostStart();
    // Starts from another section, so the request below has to switch to the chats by itself.
    page.rail().item(AppTab::settings)->click();
    TestPerson boris(backend);
    const GroupRecord trip = runTask(
        boris.device().engine().createGroupChat(QStringLiteral("Поход"), {account.session.userId}));
    // Asked for before the list has heard of the chat, as a notification's click may be.
    page.openRequestedChat(trip.id);
    // The section changes at once, while the chat's page is polled for, since it can open only
    // when the list holds the chat.
    EXPECT_TRUE(page.section(AppTab::chats)->isVisible());
    EXPECT_TRUE(waitUntil([&] { return shownPage(page) == QStringLiteral("Поход"); }, 60s));
    EXPECT_EQ(computer.home().chats().openChatId(), trip.id);

    // Once the chat is left, its page goes with it.
    runTask(bundle->groupEngine->leaveGroup(trip));
    // The refresh is run by hand, so the list learns of the departure without waiting for an event
    // or the hourly timer.
    runTask(computer.home().chats().refreshChatListOnce());
    EXPECT_TRUE(waitUntil([&] { return !page.rightPane().canPop(); }));
    EXPECT_EQ(computer.home().chats().openChatId(), std::nullopt);
}

TEST(HomePageE2eTest, ScreenshotsOfAFullListInBothThemesAndScales)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    Computer computer(backend, account.session);
    HomePage &page = computer.showHome();
    answerArchiveQuietly(computer.home());
    page.resize(1280, 720);
    page.show();
    computer.awaitPostStart();
    TestPerson boris(backend);
    const QStringList names = {
        QStringLiteral("Поход на Эльбрус"), QStringLiteral("Дача"), QStringLiteral("Байкал 2027"),
        QStringLiteral("Сплав по Чусовой"), QStringLiteral("Велосипеды"), QStringLiteral("Горы"),
        QStringLiteral("Кавказ, июль"), QStringLiteral("Карелия"), QStringLiteral("Алтай"),
        QStringLiteral("Лыжи"), QStringLiteral("Рыбалка"), QStringLiteral("Палатки и снаряжение"),
        QStringLiteral("Выходные"), QStringLiteral("Фото с маршрута"), QStringLiteral("Хибины"),
        QStringLiteral("Соседи"), QStringLiteral("Клуб туристов"), QStringLiteral("Кемпинг"),
        QStringLiteral("Машина на двоих"), QStringLiteral("Мурманск"), QStringLiteral("Ладога"),
        QStringLiteral("Вокруг Онеги"), QStringLiteral("Костёр"), QStringLiteral("Путешествия")};
    GroupRecord first;
    for (const QString &name : names) {
        const GroupRecord chat =
            runTask(boris.device().engine().createGroupChat(name, {account.session.userId}));
        // Holds on the first pass only, so this stays the chat named names.first(), which gets the
        // messages and is opened later.
        if (first.id.isEmpty())
            first = chat;
    }
    AccountMessageStore borisStore = messageStoreOf(boris.device());
    SyncEngine borisSync(syncEngineSetupOf(boris.device(), borisStore));
    for (const QString &text : {QStringLiteral("Выходим в семь, встречаемся у станции"),
                                QStringLiteral("Берём палатку и горелку")}) {
        MessagePayload payload;
        payload.text = text;
        runTask(borisSync.send(runTask(groupOf(boris.device().client(), first.id)), payload));
    }
    // No search is set, so one row per name means that the list is complete before the first
    // picture.
    ASSERT_TRUE(waitUntil([&] { return listedItems(page).size() == names.size(); }, 60s))
        << listedItems(page).size();
    saveScreenshot(&page, QStringLiteral("home_chats_nothing_open_1280x720_light_x1"));
    page.resize(860, 720);
    saveScreenshot(&page, QStringLiteral("home_chats_one_pane_860x720_light_x1"));
    // Opened while the page has one pane; the loop below then widens it with the chat still open.
    openByKeyboard(page, first.id);
    EXPECT_EQ(shownPage(page), names.first());

    // Two sections, two themes, two sizes and two scales give 16 pictures. A scale of 1.0 is
    // written as 1, so a file name ends in "light_x1" or "dark_x2".
    for (const AppTab tab : {AppTab::chats, AppTab::settings}) {
        page.selectTab(tab);
        for (const bool dark : {false, true}) {
            // The theme travels in the page's palette: widgets such as HomeSearchField work out
            // their colours from palette() when they paint.
            page.setPalette(AppPalette::variant(ThemeFamily::standard, dark).toQPalette());
            for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
                page.resize(size);
                // Lets the events posted by the palette and size changes run before the page is
                // captured.
                QApplication::processEvents();
                for (const qreal scale : {1.0, 2.0})
                    saveScreenshot(&page, QStringLiteral("home_%1_%2x%3_%4_x%5")
                                              .arg(memberName(tab))
                                              .arg(size.width())
                                              .arg(size.height())
                                              .arg(dark ? QStringLiteral("dark")
                                                        : QStringLiteral("light"))
                                              .arg(scale),
                                   scale);
            }
        }
    }
    // The loop ends on the settings, in the dark theme at 1920x1080. The chats have to be selected
    // again for their menu, and the remaining pictures carry that theme and size in their names.
    page.selectTab(AppTab::chats);
    page.chatsBar().menuButton()->click();
    QMenu *menu = page.chatsBar().menu();
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    for (const qreal scale : {1.0, 2.0})
        saveScreenshot(menu, QStringLiteral("home_chats_menu_dark_x%1").arg(scale), scale);
    sendEscape(menu);
    EXPECT_TRUE(waitUntil([&] { return !menu->isVisible(); })) << "Escape closes the menu";
    page.selectTab(AppTab::info);
    saveScreenshot(&page, QStringLiteral("home_info_1920x1080_dark_x1"));
    EXPECT_EQ(unnamedControls(&page), std::vector<std::string>());
}

TEST(HomePageE2eTest, TheHandleDragsTheListWidthWithinItsBoundsAndTheNextPageKeepsIt)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    Computer computer(backend, account.session);
    HomePage *page = &computer.showHome();
    page->resize(1280, 720);
    page->show();
    // The widths expected during the drag are counted from this default, so the test stops if it
    // differs.
    ASSERT_EQ(page->chatList().width(), 320);

    const auto handleOf = [](HomePage &home) {
        // Searched for in the page given, because each page has a handle of its own.
        auto *handle = home.findChild<PaneHandle *>();
        EXPECT_TRUE(handle && handle->isVisible());
        EXPECT_EQ(handle->accessibleName(), QStringLiteral("Ширина списка чатов"));
        EXPECT_EQ(handle->cursor().shape(), Qt::SplitHCursor);
        return handle;
    };
    PaneHandle *handle = handleOf(*page);
    // Points are in the page's coordinates; each event maps them to where the handle is now.
    const int y = 300;
    const int startX = handle->geometry().center().x();
    // The handle moves as the list widens, so the mapping is redone for each event. Once it has
    // moved 60 to the right, the same page point lies 60 further left in its own coordinates.
    const auto at = [&](int x) { return handle->mapFromParent(QPoint(x, y)); };
    QTest::mousePress(handle, Qt::LeftButton, {}, at(startX));
    struct Move
    {
        int dx;
        int width;
    };
    // Offsets count from the press, not from the previous move. From 320, -500 gives -180 and
    // stops at 240; 60 gives 380; 900 gives 1220 and stops at 480; 100 gives 420. Counted from the
    // previous move, the second step would give 300.
    for (const Move move : {Move{-500, 240}, Move{60, 380}, Move{900, 480}, Move{100, 420}}) {
        QTest::mouseMove(handle, at(startX + move.dx));
        EXPECT_EQ(page->chatList().width(), move.width) << "moved by " << move.dx;
    }
    // Released where the last move ended, so the width to be kept is 420.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at(startX + 100));
    // The stored value is awaited before the page is closed, because the next page is expected to
    // start from it.
    EXPECT_TRUE(waitUntil(
        [&] { return computer.preferences.getDouble(kChatListWidthKey) == 420.0; }, 10s));

    // The page and handle pointers belong to the home closed here, and both are set again before
    // they are used. The preferences belong to the computer and carry the width over.
    computer.closeHome();
    page = &computer.showHome();
    page->resize(1280, 720);
    page->show();
    EXPECT_EQ(page->chatList().width(), 420);
    handle = handleOf(*page);

    // A double click puts the default width back and keeps it.
    QTest::mouseDClick(handle, Qt::LeftButton, {}, handle->rect().center());
    EXPECT_EQ(page->chatList().width(), 320);
    // The default is stored as a value of its own, replacing the 420 kept earlier.
    EXPECT_TRUE(waitUntil(
        [&] { return computer.preferences.getDouble(kChatListWidthKey) == 320.0; }, 10s));
}
