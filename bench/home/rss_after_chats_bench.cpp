// Resident memory of the program after opening 20 chats of 5,000 messages each (every tenth a
// photo with its preview), one after the other. In-process: the application root and its home
// page are built over the signed-in session as the program builds them and shown at 1920 x 1080;
// each chat opens through HomePage::openChat, which deletes the screen of the chat before it, and
// counts once its screen has loaded the stored messages through its normal load, refreshed them
// against the local backend and painted its message list. The chats are made on the local
// backend; their messages are written straight into the account's local history, as the sync
// engine keeps the history it fetched, and the screen reads them through the sync engine; the
// rows its list then holds are printed beside the figures. The figure is VmRSS of this process,
// which also holds the backend's test clients, the other person's device and what the seeding
// left after its freed pages went back to the system, so it errs high.

#include "bench/home/cached_chats_account.h"
#include "bench/home/paint_count.h"
#include "bench/ui/sample_chat.h"

#include "app/core/freed_memory.h"
#include "app/core/key_store_test_support.h"
#include "app/messaging/outbox/account_message_store.h"
#include "app/session/account_stores.h"
#include "app/testing/temp_app_folders.h"
#include "app/ui/chat/message_list/message_list_view.h"
#include "app/ui/chat/message_list/message_row_provider.h"
#include "app/ui/chat/screen/chat_screen.h"
#include "app/ui/chat/state/chat_screen_state.h"
#include "app/ui/home/chat_list_model.h"
#include "app/ui/home/chat_list_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <malloc.h>

#include <cstdio>
#include <vector>

using namespace kiveta;
using namespace kiveta::bench;
using kiveta::testing::TestPerson;

namespace {

constexpr int kChats = 20;
constexpr int kMessages = 5000;
constexpr qint64 kOpenTimeoutMs = 60000;

// VmRSS of this process in MiB.
double residentMib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        throw std::runtime_error("no /proc/self/status");
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    throw std::runtime_error("no VmRSS in /proc/self/status");
}

// The chat's history as the sync engine would have kept it: the user and the other person in
// runs, every tenth message a photo whose preview differs from chat to chat.
QList<Message> chatHistory(const QString &chatId, int chat, const QString &ownDevice,
                           const QString &peerDevice)
{
    const QByteArray preview = samplePreview(chat);
    const QDateTime start(QDate(2026, 1, 5), QTime(8, 0));
    QList<Message> messages;
    messages.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i) {
        Message m;
        m.groupId = chatId;
        m.seq = i + 1;
        m.own = (i / 2 + i / 7) % 3 == 0;
        m.senderDeviceId = m.own ? ownDevice : peerDevice;
        m.time = fromMillis(start.addSecs(qint64(i) * 17 * 60).toMSecsSinceEpoch());
        m.decrypted = true;
        m.payload.text = sampleTexts()[(i + chat) % sampleTexts().size()];
        if (i % 10 == 4) {
            AttachmentRecord photo;
            photo.storageKey = QStringLiteral("c%1-p%2").arg(chat).arg(i);
            photo.name = QStringLiteral("IMG_%1.jpg").arg(i);
            photo.mime = QStringLiteral("image/jpeg");
            photo.size = 1800000;
            photo.preview = preview;
            m.payload.files = {photo};
        }
        if (i % 13 == 6)
            m.payload.replyTo = i - 3;
        messages.append(m);
    }
    return messages;
}

// Writes every chat's history into the account's local store; gives the chats' ids.
QStringList seedHistory(CachedChatsAccount &account, const QString &peerDevice)
{
    QStringList chatIds;
    {
        HomeState home(account.accountId, account.api, account.store, account.preferences,
                       account.storage, &account.realtime, account.services.pushProvider);
        const SessionBundlePtr bundle =
            kiveta::testing::runTask(home.sessionReady(), kSetUpTimeout);
        if (!kiveta::testing::runTask(home.chats().refreshChatList(), kSetUpTimeout))
            throw std::runtime_error("the chat list did not refresh");
        for (const ChatRecord &chat : home.chats().state().knownChats)
            chatIds.append(chat.id);
        if (chatIds.size() < kChats)
            throw std::runtime_error("the account keeps fewer chats than were made");
        const AccountMessageStore &store = bundle->stores->messages;
        for (int i = 0; i < chatIds.size(); ++i)
            kiveta::testing::runTask(
                store.appendHistoryPage(chatHistory(chatIds[i], i, bundle->device.id, peerDevice),
                                        false),
                kSetUpTimeout);
    }
    account.awaitSessionEnd();
    return chatIds;
}

ChatScreen *shownScreen(HomePage &page, const QString &chatId)
{
    for (ChatScreen *screen : page.findChildren<ChatScreen *>()) {
        if (screen->isVisible() && screen->chatId() == chatId)
            return screen;
    }
    return nullptr;
}

// Opens the chat as a click in the list does and waits for its list's paint after the refresh.
struct ShownRows
{
    int count = 0;
    QString first{};
    QString last{};
};

// Gives the rows the list holds.
ShownRows openAndPaint(HomePage &page, const QString &chatId)
{
    QElapsedTimer clock;
    clock.start();
    page.openChat(chatId);
    // Before the session is ready the home opens the chat once it is.
    ChatScreen *screen = shownScreen(page, chatId);
    while (!screen && clock.elapsed() < kOpenTimeoutMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        screen = shownScreen(page, chatId);
    }
    if (!screen)
        throw std::runtime_error("the chat did not open");
    PaintCount paints(screen->messageList()->viewport());
    while (!screen->state().firstRefreshDone() && clock.elapsed() < kOpenTimeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (!screen->state().firstRefreshDone())
        throw std::runtime_error("the chat's refresh did not finish");
    if (screen->messageList()->provider()->rowCount() == 0)
        throw std::runtime_error("the chat did not show its stored messages");
    const int before = paints.paints;
    screen->messageList()->viewport()->update();
    while (paints.paints == before && clock.elapsed() < kOpenTimeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (paints.paints == before)
        throw std::runtime_error("the chat's messages were not painted");
    // What the screen of the chat before asked to be deleted goes now, as the event loop would.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    if (page.findChildren<ChatScreen *>().size() != 1)
        throw std::runtime_error("the screen of a closed chat was kept");
    const MessageRowProvider &rows = *screen->messageList()->provider();
    return {rows.rowCount(), rows.rowKey(0), rows.rowKey(rows.rowCount() - 1)};
}

// Prints the figures; a failure is told before the backend stops.
void measure(kiveta::testing::BackendFixture &backend)
{
    try {
        TestPerson boris(backend);
        kiveta::testing::TempAppFolders folders;
        Preferences preferences(QDir(folders.root()).filePath(QStringLiteral("prefs.json")));
        CachedChatsAccount anna(backend, kiveta::testing::freshSecureStorage(), preferences);
        anna.makeChats(boris, kChats);
        const QStringList chatIds = seedHistory(anna, boris.device().device().id);
        malloc_trim(0);

        Observable<AppTheme> theme{AppTheme::light};
        AppRoot root(anna.store, anna.api, anna.services, anna.realtime, theme, homeScreens());
        auto *page = qobject_cast<HomePage *>(root.currentPage());
        if (!page)
            throw std::runtime_error("the root shows no home page");
        root.resize(1920, 1080);
        root.show();
        QElapsedTimer clock;
        clock.start();
        while (page->chatList().model()->rowCount() < kChats && clock.elapsed() < kOpenTimeoutMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double homeMib = residentMib();

        std::vector<double> rss;
        ShownRows rows;
        for (const QString &chatId : chatIds.first(kChats)) {
            rows = openAndPaint(*page, chatId);
            rss.push_back(residentMib());
        }
        const double perChat = (rss.back() - rss[kChats - 11]) / 10.0;
        std::printf("resident: home shown %.1f MiB, after the first chat %.1f MiB, growth per "
                    "chat over the last ten %.2f MiB; the last chat's list holds %d rows, %s to %s\n",
                    homeMib, rss.front(), perChat, rows.count, qPrintable(rows.first),
                    qPrintable(rows.last));
        std::printf("after each chat (MiB):");
        for (double value : rss)
            std::printf(" %.1f", value);
        std::printf("\n");
        // A leak grows again when the same chats open once more; caches keyed by what was shown
        // do not.
        for (const QString &chatId : chatIds.first(kChats))
            openAndPaint(*page, chatId);
        const double again = residentMib();
        std::printf("after opening the 20 chats once more: %.1f MiB (%+.1f MiB)\n", again,
                    again - rss.back());
        std::printf("BENCH rss_after_20_chats_mib %.1f MiB target < 200\n", rss.back());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "rss_after_chats_bench: %s\n", error.what());
        throw;
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KIVETA_BIN_DIR", KIVETA_BENCH_BIN_DIR);
    // As the program's entry point does.
    kiveta::makeFreedMemoryReturnable();
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
    try {
        kiveta::testing::startNativeCoreOnce();
        kiveta::testing::BackendFixture backend;
        measure(backend);
    } catch (const std::exception &) {
        return 1;
    }
    return 0;
}
