#pragma once
// For the home screen's start benchmarks: an account signed in on this computer with the
// program's own services over the given secure storage and preferences (and the process's
// folders), which makes its chats with another person and lists them once, so that the computer
// keeps them as the next start finds them.

#include "app/bridge/native_core_test_support.h"
#include "app/crypto/crypto_test_support.h"
#include "app/server/api_client.h"
#include "app/server/native_keys.h"
#include "app/server/realtime_client.h"
#include "app/server/session_store.h"
#include "app/session/session_endings.h"
#include "app/shell/app_root.h"
#include "app/shell/app_services.h"
#include "app/testing/backend_fixture.h"
#include "app/testing/run_task.h"
#include "app/ui/home/home_page.h"
#include "app/ui/home/home_state.h"

#include <chrono>
#include <memory>
#include <stdexcept>

namespace kiveta::bench {

inline constexpr std::chrono::minutes kSetUpTimeout{5};

// The root's screens as the program builds them, with no screen but the home one.
inline RootScreens homeScreens()
{
    RootScreens screens;
    screens.keyStoreGate = [](SessionStore &) -> QWidget * { return new QWidget; };
    screens.signIn = [](AppServices &) -> QWidget * { return new QWidget; };
    screens.home = [](AppServices &services, const QString &userId) -> QWidget * {
        return new HomePage(new HomeState(userId, services.apiClient, services.sessionStore,
                                          services.preferences, services.storage,
                                          services.realtimeClient, services.pushProvider));
    };
    return screens;
}

struct CachedChatsAccount
{
    CachedChatsAccount(testing::BackendFixture &backend, SecureStorage storage_,
                       Preferences &preferences_)
        : storage(storage_)
        , preferences(preferences_)
        , store(storage, preferences)
        , base((testing::startNativeCoreOnce(), backend.baseUrl()))
        , api(store, base)
        , services(api, store, preferences, nativeCoreKeys())
        , realtime(store, base, [this] { return api.refreshSessionNow(); })
    {
        services.storage = storage;
        services.realtimeClient = &realtime;
        const testing::TestAccount account = backend.registerAccount();
        accountId = account.session.userId;
        testing::runTask(store.replaceSession(account.session));
        realtime.connect();
    }

    ~CachedChatsAccount() { realtime.disconnect(); }

    // Group chats with the other person, one after the other, then the list refresh that joins
    // them and keeps them on this computer. Each of the two makes half, so that neither passes
    // the server's rate of package claims.
    void makeChats(testing::TestPerson &other, int count)
    {
        makeChatsOnce(other, count);
        awaitSessionEnd();
    }

    // Waits until the session of a home screen that was dropped has ended.
    void awaitSessionEnd()
    {
        testing::runTask(accountSessionChain().drained(accountId), kSetUpTimeout);
    }

    SecureStorage storage;
    Preferences &preferences;
    SessionStore store;
    QUrl base;
    ApiClient api;
    AppServices services;
    RealtimeClient realtime;
    QString accountId;

private:
    void makeChatsOnce(testing::TestPerson &other, int count)
    {
        HomeState home(accountId, api, store, preferences, storage, &realtime,
                       services.pushProvider);
        const SessionBundlePtr bundle = testing::runTask(home.sessionReady(), kSetUpTimeout);
        for (int i = 0; i < count; ++i) {
            GroupEngine &maker = i % 2 == 0 ? *bundle->groupEngine : other.device().engine();
            const QString member = i % 2 == 0 ? other.userId() : accountId;
            testing::runTask(
                maker.createGroupChat(QStringLiteral("Группа %1").arg(i + 1), {member}),
                kSetUpTimeout);
        }
        if (!testing::runTask(home.chats().refreshChatList(), kSetUpTimeout) ||
            home.chats().state().knownChats.size() < count)
            throw std::runtime_error("the refresh did not keep the chats");
    }
};

} // namespace kiveta::bench
