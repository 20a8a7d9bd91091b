#pragma once
// One run of the application: the start-up sequence and the long-lived objects it builds
// (session store, API and realtime clients, services, root).

#include "app/core/app_enums.h"
#include "app/shell/app_root.h"
#include "app/shell/app_services.h"
#include "app/core/exit_records.h"
#include "app/core/observable.h"
#include "app/core/secure_storage.h"
#include "app/server/native_keys.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kiveta {

namespace engine {
class EngineView;
}

class ApiClient;
class Preferences;
class RealtimeClient;
class SessionStore;

// The operations of other parts that the start-up calls. An empty step is one this build does
// not have; it is skipped.
struct StartupSteps
{
    std::function<QCoro::Task<void>()> startNativeCore;
    // Hands the secure storage what the platform read ahead of `service`'s entries, `key` being
    // the first one read (see SecureStorage::takeReadAhead), and never fails; the session read
    // waits for it, and reads the storage itself when nothing was read ahead.
    std::function<QCoro::Task<void>(QString service, QString key)> secureStorageReadAhead;
    std::function<QCoro::Task<void>()> setUpTrayAndWindow;
    // Whether the desktop prefers a dark colour scheme, asked at start and whenever the theme
    // turns to following the desktop.
    DesktopDarkQuery desktopPrefersDark;
    std::function<QCoro::Task<void>()> drainNativePanics;
    std::function<QCoro::Task<void>()> cleanAttachmentCache;
    ExitRecordSource exitRecords;
    // The native key functions the session code signs and derives with.
    NativeKeys keys;
};

class AppRun : public QObject
{
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;

    AppRun(engine::EngineView &view, Preferences &preferences, SecureStorage storage,
           StartupSteps steps, RootScreens screens, QObject *parent = nullptr);
    ~AppRun() override;

    // The start-up sequence; fails only when the native core cannot be started, after all the
    // tasks it awaits together have completed. No root is shown then.
    QCoro::Task<void> start(Clock::time_point startedAt);

    Observable<AppTheme> &themeSetting() { return m_themeSetting; }
    SessionStore *sessionStore() const { return m_sessionStore.get(); }
    ApiClient *apiClient() const { return m_apiClient.get(); }
    RealtimeClient *realtimeClient() const { return m_realtimeClient.get(); }
    AppServices *services() const { return m_services.get(); }
    AppRoot *root() const { return m_root; }
    // Start to the end of the first drawn frame, once that frame is drawn.
    std::optional<std::chrono::microseconds> startElapsed() const { return m_startElapsed; }

    // Waits (at most the given time) for the pending writes of the session, the preferences and
    // the diagnostics before the process ends.
    void flushBeforeQuit(std::chrono::milliseconds limit);

signals:
    void rootShown();
    void firstFrameTimed();

private:
    QCoro::Task<void> openSessionStore();
    void startDetached();

    engine::EngineView &m_view;
    Preferences &m_preferences;
    SecureStorage m_storage;
    StartupSteps m_steps;
    RootScreens m_screens;
    Observable<AppTheme> m_themeSetting{AppTheme::system};
    std::unique_ptr<SessionStore> m_sessionStore;
    std::unique_ptr<ApiClient> m_apiClient;
    std::unique_ptr<RealtimeClient> m_realtimeClient;
    std::unique_ptr<AppServices> m_services;
    AppRoot *m_root = nullptr;
    std::optional<std::chrono::microseconds> m_startElapsed;
};

} // namespace kiveta
