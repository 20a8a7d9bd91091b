// The signed-in page on a computer signed in to the local backend: the chats another person made
// with this account show in the page's chat list, read as an assistive tool reads them, and the
// handle between the panes sets the list's width for this page and the next.

#include "app/core/display_settings.h"
#include "app/crypto/crypto_test_support.h"
#include "app/messaging/sync/sync_engine_test_support.h"
#include "app/session/session_e2e_test_support.h"
#include "app/testing/accessible_tree.h"
#include "app/ui/home/chat_list_view.h"
#include "app/ui/home/pane_handle.h"

#include <QAccessible>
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
    QAccessibleInterface *list =
        findAccessible(&page, QAccessible::List, QStringLiteral("Список чатов"));
    if (!list)
        return items;
    for (int i = 0; i < list->childCount(); ++i)
        items << list->child(i)->text(QAccessible::Name);
    return items;
}

} // namespace

TEST(HomePageE2eTest, TheChatListShowsTheChatsByNameWithTheirUnreadCounts)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    Computer computer(backend, account.session);
    HomePage &page = computer.showHome();
    page.resize(1280, 720);
    page.show();
    computer.awaitPostStart();

    TestPerson boris(backend);
    const GroupRecord trip = runTask(
        boris.device().engine().createGroupChat(QStringLiteral("Поход"), {account.session.userId}));
    runTask(
        boris.device().engine().createGroupChat(QStringLiteral("Дача"), {account.session.userId}));
    AccountMessageStore borisStore = messageStoreOf(boris.device());
    SyncEngine borisSync(syncEngineSetupOf(boris.device(), borisStore));
    for (const QString &text :
         {QStringLiteral("Выходим в семь"), QStringLiteral("Берём палатку")}) {
        MessagePayload payload;
        payload.text = text;
        runTask(borisSync.send(runTask(groupOf(boris.device().client(), trip.id)), payload));
    }

    const auto shows = [&](const QString &name, const QString &unread) {
        for (const QString &item : listedItems(page))
            if (item.startsWith(name + QStringLiteral(". ")))
                return unread.isEmpty() ? !item.contains(QStringLiteral("Непрочитанных"))
                                        : item.endsWith(unread);
        return false;
    };
    EXPECT_TRUE(waitUntil(
        [&] {
            return shows(QStringLiteral("Поход"), QStringLiteral("Непрочитанных: 2")) &&
                   shows(QStringLiteral("Дача"), QString());
        },
        60s))
        << listedItems(page).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(findAccessible(&page, QAccessible::Button, QStringLiteral("Выйти…")))
        << "sign-out stays at hand beside the list";
}

TEST(HomePageE2eTest, TheHandleDragsTheListWidthWithinItsBoundsAndTheNextPageKeepsIt)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    Computer computer(backend, account.session);
    HomePage *page = &computer.showHome();
    page->resize(1280, 720);
    page->show();
    ASSERT_EQ(page->chatList().width(), 320);

    const auto handleOf = [](HomePage &home) {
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
    const auto at = [&](int x) { return handle->mapFromParent(QPoint(x, y)); };
    QTest::mousePress(handle, Qt::LeftButton, {}, at(startX));
    struct Move
    {
        int dx;
        int width;
    };
    for (const Move move : {Move{-500, 240}, Move{60, 380}, Move{900, 480}, Move{100, 420}}) {
        QTest::mouseMove(handle, at(startX + move.dx));
        EXPECT_EQ(page->chatList().width(), move.width) << "moved by " << move.dx;
    }
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at(startX + 100));
    EXPECT_TRUE(waitUntil(
        [&] { return computer.preferences.getDouble(kChatListWidthKey) == 420.0; }, 10s));

    computer.closeHome();
    page = &computer.showHome();
    page->resize(1280, 720);
    page->show();
    EXPECT_EQ(page->chatList().width(), 420);
    handleOf(*page);
}
