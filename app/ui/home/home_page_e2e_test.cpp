// The signed-in page on a computer signed in to the local backend: the chats another person made
// with this account show in the page's chat list, read as an assistive tool reads them.

#include "app/crypto/crypto_test_support.h"
#include "app/messaging/sync/sync_engine_test_support.h"
#include "app/session/session_e2e_test_support.h"
#include "app/testing/accessible_tree.h"

#include <QAccessible>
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
