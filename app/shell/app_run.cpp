/*
 * Brings the application up and, at the end, waits for its pending writes. The start tasks run
 * side by side and are awaited together; only then are the clients, the services and the root
 * built, each on top of the ones before. Work that the first screen does not need is started
 * without being awaited. The first frame closes the start timing, and flushBeforeQuit later runs a
 * local event loop so that the writes can finish within a limit.
 */
#include "app/shell/app_run.h"

#include "app/core/app_folders.h"
#include "app/core/display_settings.h"
#include "app/core/guarded_task.h"
#include "app/core/preferences.h"
#include "app/core/task_helpers.h"
#include "app/core/timing_log.h"
#include "app/server/api_base.h"
#include "app/server/api_client.h"
#include "app/server/realtime_client.h"
#include "app/server/session_store.h"
#include "engine/engine_view.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace kiveta {

namespace {
// The step is taken by reference and must outlive the task; start passes members of m_steps.
QCoro::Task<void> runStep(const std::function<QCoro::Task<void>()> &step)
{
    if (step)
        co_await step();
}

QCoro::Task<void> readDesktopDark(const DesktopDarkQuery &query, bool &dark)
{
    if (!query)
        co_return;
    QCoro::Task<bool> answer = query();
    // Writes into a local of start, which stays alive because start is suspended until all the
    // tasks have completed. An empty query leaves it false, meaning light.
    dark = co_await std::move(answer);
}

void removeOldTracksFolder()
{
    try {
        QDir tracks(QDir(cacheFolder()).filePath(QStringLiteral("tracks")));
        if (tracks.exists())
            tracks.removeRecursively();
    } catch (...) {
        // Tried again at the next start; the old folder only takes space.
    }
}
} // namespace

AppRun::AppRun(engine::EngineView &view, Preferences &preferences, SecureStorage storage,
               StartupSteps steps, RootScreens screens, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_preferences(preferences)
    , m_storage(std::move(storage))
    , m_steps(std::move(steps))
    , m_screens(std::move(screens))
{}

// Defined here, where the types behind the unique_ptr members are complete; the header only
// declares several of them.
AppRun::~AppRun() = default;

QCoro::Task<void> AppRun::start(Clock::time_point startedAt)
{
    // Created before the list below, because openSessionStore uses it as soon as it is called.
    m_sessionStore = std::make_unique<SessionStore>(m_storage, m_preferences);
    m_themeSetting.set(AppTheme::system);

    // Asked beside the start tasks; the root's first theme then needs no wait of its own.
    bool desktopDarkAtStart = false;
    // A QCoro task runs from its call up to its first suspension, so each push_back already starts
    // its task, and the order here is the order of starting.
    std::vector<QCoro::Task<void>> together;
    together.push_back(readDesktopDark(m_steps.desktopPrefersDark, desktopDarkAtStart));
    together.push_back(runStep(m_steps.startNativeCore));
    together.push_back(openSessionStore());
    together.push_back(loadThemeSetting(m_preferences, m_themeSetting));
    together.push_back(loadFeedLayoutSetting(m_preferences, feedLayoutSetting()));
    together.push_back(loadTopicsAsListSetting(m_preferences, topicsAsListSetting()));
    together.push_back(runStep(m_steps.setUpTrayAndWindow));
    co_await whenAll(std::move(together));

    startDetached();

    const QUrl base = apiBaseUrl();
    m_apiClient = std::make_unique<ApiClient>(*m_sessionStore, base);
    // The realtime client keeps this raw pointer in its callback. Members are destroyed in reverse
    // order of declaration, so m_realtimeClient goes before m_apiClient; keep that order in the
    // header.
    ApiClient *api = m_apiClient.get();
    m_realtimeClient = std::make_unique<RealtimeClient>(*m_sessionStore, base,
                                                        [api] { return api->refreshSessionNow(); });
    m_realtimeClient->connect();
    m_services =
        std::make_unique<AppServices>(*m_apiClient, *m_sessionStore, m_preferences, m_steps.keys);
    // Filled in before the root is made, since its constructor builds the first page from these
    // services straight away.
    m_services->storage = m_storage;
    m_services->realtimeClient = m_realtimeClient.get();

    // The plain bool becomes an optional that holds a value, so a first theme that follows the
    // system does not ask the desktop a second time.
    m_root = new AppRoot(*m_sessionStore, *m_apiClient, *m_services, *m_realtimeClient,
                         m_themeSetting, m_screens, desktopDarkAtStart, m_steps.desktopPrefersDark);
    m_view.setRootWidget(m_root);
    // The frame may come after this object is gone, so the callback holds a guarded pointer and
    // checks it.
    QPointer<AppRun> self(this);
    m_view.addNextFrameCallback([self, startedAt] {
        if (!self)
            return;
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - startedAt);
        // Stored before the signal, so that a receiver can read startElapsed at once.
        self->m_startElapsed = elapsed;
        spawnGuarded(TimingLog().record(RunPlace::start, elapsed));
        emit self->firstFrameTimed();
    });
    m_view.scheduleFrame();
    emit rootShown();
}

QCoro::Task<void> AppRun::openSessionStore()
{
    if (m_steps.secureStorageReadAhead) {
        QCoro::Task<void> readAhead =
            m_steps.secureStorageReadAhead(m_storage.service(), SessionStore::kEntry);
        // Awaited before open, so that the session read finds what was read ahead; without the
        // step, open follows directly.
        co_await std::move(readAhead);
    }
    co_await m_sessionStore->open();
}

void AppRun::startDetached()
{
    // Started one after another and never awaited: none of them may delay the first screen.
    if (m_steps.drainNativePanics)
        spawnGuarded(m_steps.drainNativePanics());
    if (m_steps.cleanAttachmentCache)
        spawnGuarded(m_steps.cleanAttachmentCache());
    removeOldTracksFolder();
    if (m_steps.exitRecords)
        spawnGuarded(readExitRecords(m_steps.exitRecords, m_preferences));
}

void AppRun::flushBeforeQuit(std::chrono::milliseconds limit)
{
    // Shared with the waiting task, which may outlive this call when the time runs out.
    struct FlushState
    {
        bool done = false;
        QEventLoop *loop = nullptr;
    };
    // Ends when the writes do or at the limit, whichever is first. With a limit of 500 ms, writes
    // taking 200 ms end the wait at about 200; writes taking 900 ms are left running at 500.
    auto state = std::make_shared<FlushState>();
    // Takes everything as parameters and captures nothing: the coroutine may still be suspended
    // when this closure is destroyed, and its captures would be gone with it.
    auto waitAll = [](SessionStore *store, Preferences *preferences,
                      std::shared_ptr<FlushState> flush) -> QCoro::Task<void> {
        // Null when the application quits before start has created the store.
        if (store)
            co_await store->drained();
        co_await preferences->drained();
        co_await CrashLog::drained();
        co_await TimingLog::drained();
        flush->done = true;
        if (flush->loop)
            flush->loop->quit();
    };
    // The dropped task keeps running. If nothing was pending it has finished already, and no event
    // loop is needed.
    waitAll(m_sessionStore.get(), &m_preferences, state);
    if (state->done)
        return;
    QEventLoop loop;
    state->loop = &loop;
    // The loop is the timer's context object, so a timer still pending when the loop is destroyed
    // does not fire on it.
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    // The loop is a local about to go; a task that finishes after the limit finds null here and
    // leaves it alone.
    state->loop = nullptr;
}

} // namespace kiveta
