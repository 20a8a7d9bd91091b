#pragma once
// For the session's end-to-end tests: one computer signed in to the local backend with the
// program's own services (session store, REST and realtime clients, the home page), and what
// an account leaves on it: files, preference keys and secure-storage entries.

#include "app/bridge/native_core_test_support.h"
#include "app/core/account_file_name.h"
#include "app/core/app_folders.h"
#include "app/core/crash_log.h"
#include "app/core/key_store_test_support.h"
#include "app/core/preferences.h"
#include "app/core/timing_log.h"
#include "app/crypto/secure_key_slot.h"
#include "app/server/api_client.h"
#include "app/server/native_keys.h"
#include "app/server/realtime_client.h"
#include "app/server/session_store.h"
#include "app/session/session_endings.h"
#include "app/shell/app_services.h"
#include "app/testing/backend_fixture.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"
#include "app/ui/entry/login_screen_state.h"
#include "app/ui/home/home_page.h"
#include "app/ui/home/home_state.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <nlohmann/json.hpp>

#include <memory>

namespace kiveta::testing {

inline QStringList optionalLines()
{
    runTask(CrashLog::drained());
    QStringList lines;
    for (const CrashRecord &record : CrashLog().readAll())
        if (record.source == CrashSource::optional)
            lines << record.error;
    return lines;
}

struct AccountFootprint
{
    QStringList files;
    QStringList preferences;
    QStringList secureEntries;
};

class Computer
{
public:
    Computer(BackendFixture &backend, const Session &session)
        : m_base((startNativeCoreOnce(), backend.baseUrl()))
        , api(store, m_base)
        , services(api, store, preferences, nativeCoreKeys())
        , realtime(store, m_base, [this] { return api.refreshSessionNow(); })
    {
        services.storage = storage;
        services.realtimeClient = &realtime;
        runTask(store.replaceSession(session));
        realtime.connect();
    }
    ~Computer()
    {
        closeHome();
        realtime.disconnect();
        runTask(store.clear());
    }

    HomePage &showHome()
    {
        m_page = std::make_unique<HomePage>(
            new HomeState(store.current()->userId, api, store, preferences, storage, &realtime,
                          services.pushProvider),
            [this](QWidget *) { return answerLogout(); });
        return *m_page;
    }
    HomePage &page() { return *m_page; }
    HomeState &home() { return m_page->state(); }
    // Drops the page and waits until its session has ended.
    void closeHome()
    {
        if (!m_page)
            return;
        const QString account = home().accountId();
        m_page.reset();
        runTask(accountSessionChain().drained(account));
    }

    // The bundle once the post-start work has run its last step.
    SessionBundlePtr awaitPostStart()
    {
        const SessionBundlePtr bundle = runTask(home().sessionReady(), std::chrono::seconds(60));
        const bool ended = waitUntil(
            [&] {
                const auto push = home().steps().step(QStringLiteral("push-токен"));
                return push && push->state != StepState::running;
            },
            std::chrono::seconds(60));
        EXPECT_TRUE(ended) << "the post-start work ends";
        return bundle;
    }

    // Per-account data of the kinds the session does not make itself in a short run: an
    // attachment, an avatar, pinned and muted chats shared with another account, a read
    // cursor, the account's keys and the key slots of the chat list's stores.
    void putAccountData()
    {
        const QString account = store.current()->userId;
        const QDir cache(cacheFolder());
        for (const QString &file : {QStringLiteral("attachments/enc-x"), QStringLiteral("avatars/a1")}) {
            cache.mkpath(QFileInfo(cache.filePath(file)).path());
            QFile out(cache.filePath(file));
            out.open(QIODevice::WriteOnly);
            out.write("x");
        }
        runTask(preferences.setStringList(QStringLiteral("pinned_chats"),
                                          {QStringLiteral("other-account-chat"), QStringLiteral("chat-a")}));
        runTask(preferences.setStringList(QStringLiteral("muted_chats"), {QStringLiteral("chat-a")}));
        runTask(preferences.setString(QStringLiteral("read_cursor_") + account,
                                      QStringLiteral("{\"chat-a\":3}")));
        // The chat list's stores, written by name: what they hold does not matter here.
        for (const char *prefix : {"chat_islands_", "layout_base_v2_", "layout_base_",
                                   "chat_drafts_v2_", "chat_drafts_", "contact_names_",
                                   "topic_cursor_", "topic_cursor_start_", "read_receipts_"})
            runTask(preferences.setString(QString::fromLatin1(prefix) + account,
                                          QStringLiteral("{}")));
        // The account also knows the chat through its topic cursors, which no chat-list refresh
        // trims: a refresh coming after this still leaves the chat the account's, as the
        // wipe's pruning of the shared pins expects.
        runTask(preferences.setString(QStringLiteral("topic_cursor_") + account,
                                      QStringLiteral("{\"chat-a\":{\"\":3}}")));
        runTask(preferences.setStringList(QStringLiteral("recent_emojis"), {QStringLiteral("🙂")}));
        for (const QString &slot : {QStringLiteral("archive_master"), QStringLiteral("account_identity"),
                                    QStringLiteral("contact_names"), QStringLiteral("layout_base"),
                                    QStringLiteral("chat_drafts"), QStringLiteral("known_chats")})
            runTask(SecureKeySlot(account, slot, storage).create());
    }

    AccountFootprint footprint(const QString &account)
    {
        runTask(preferences.drained());
        AccountFootprint found;
        const std::pair<QString, QString> roots[] = {{QStringLiteral("support/"), supportFolder()},
                                                     {QStringLiteral("cache/"), cacheFolder()}};
        for (const auto &[label, root] : roots) {
            QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString path = QDir(root).relativeFilePath(files.next());
                // The diagnostics and timing rings belong to the computer, not to an account.
                if (path != QStringLiteral("crashes.log") && path != QStringLiteral("timings.log"))
                    found.files << label + path;
            }
        }
        QFile file(preferences.path());
        if (file.open(QIODevice::ReadOnly)) {
            const auto json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
            if (json.is_object())
                for (const auto &[key, value] : json.items()) {
                    const QString name = QString::fromStdString(key);
                    if (name.contains(account) || name == QStringLiteral("pinned_chats") ||
                        name == QStringLiteral("muted_chats") ||
                        name == QStringLiteral("recent_emojis"))
                        found.preferences << name;
                }
        }
        const QString fileId = accountIdForFileName(account);
        QStringList entries = {QStringLiteral("session_v1"),
                               QStringLiteral("device_identity_v1_") + fileId};
        for (const char *slot : {"mls_state", "message_log", "archive_master", "account_identity",
                                 "contact_names", "layout_base", "chat_drafts", "known_chats"})
            entries << QString::fromLatin1(slot) + QStringLiteral("_key_v1_") + fileId;
        for (const QString &entry : entries)
            if (runTask(storage.read(entry)))
                found.secureEntries << entry;
        found.files.sort();
        found.preferences.sort();
        return found;
    }

    // A request of the signed-in session, as the session's work makes them; its failure is the
    // caller's to look at through the session store.
    void requestAsTheSession()
    {
        HttpRequest request;
        request.path = QStringLiteral("/users/me");
        try {
            runTask(api.sendAuthorised(std::move(request)));
        } catch (const std::exception &) {
            // What the refusal did shows in the session store.
        }
    }

    // What the sign-out question answers; none dismisses it.
    std::optional<LogoutChoice> logoutAnswer;
    QCoro::Task<std::optional<LogoutChoice>> answerLogout()
    {
        ++logoutAsked;
        co_return logoutAnswer;
    }
    int logoutAsked = 0;

    SessionEnd signInNotice()
    {
        LoginScreenState state(services.accountAuth, store);
        state.load();
        return state.sessionEndReason();
    }

    TempAppFolders folders;
    SecureStorage storage = freshSecureStorage();
    Preferences preferences{QDir(supportFolder()).filePath(QStringLiteral("prefs.json"))};
    SessionStore store{storage, preferences};

private:
    QUrl m_base;

public:
    ApiClient api;
    AppServices services;
    RealtimeClient realtime;

private:
    std::unique_ptr<HomePage> m_page;
};

} // namespace kiveta::testing
