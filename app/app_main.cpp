// The application's entry point, called by the engine with the command-line arguments.

#include "app/bridge/native_core.h"
#include "app/bridge/native_panics.h"
#include "app/shell/app_run.h"
#include "app/shell/app_services.h"
#include "app/shell/chat_list_paint_marker.h"
#include "app/core/crash_log.h"
#include "app/core/freed_memory.h"
#include "app/shell/desktop_color_scheme.h"
#include "app/core/guarded_task.h"
#include "app/core/preferences.h"
#include "app/shell/tray_and_window.h"
#include "app/messaging/attachments/attachment_store.h"
#include "app/messaging/attachments/photo_preparation.h"
#include "app/platform/incoming_requests.h"
#include "app/platform/new_message_alerts.h"
#include "app/platform/toasts.h"
#include "app/server/native_keys.h"
#include "app/server/session_store.h"
#include "app/ui/entry/key_store_gate.h"
#include "app/ui/entry/login_screen.h"
#include "app/ui/home/chat_list_view.h"
#include "app/ui/home/home_page.h"
#include "app/ui/home/home_state.h"
#include "app/ui/widgets/text_warm_up.h"
#include "engine/engine.h"

#include <QApplication>
#include <QMessageBox>
#include <QStyleFactory>

#include <chrono>
#include <cstdio>
#include <exception>

namespace kiveta {

namespace {

// Null until kiveta_app_main installs recordToolkitMessage, and from then on the handler that was
// active before it. It is kept so that the toolkit's messages still reach their former
// destination.
QtMessageHandler g_previousHandler = nullptr;

// Only critical and fatal messages go to the crash log, while messages of all types are passed on
// to the earlier handler. The report comes before the forwarding because Qt ends the process after
// a fatal message has been handled, so anything left for later would be lost.
void recordToolkitMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        CrashLog().reportError(text, CrashSource::widget);
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

// Builds the factories for the root screens. Nothing is created here: a widget comes into being
// when its factory is called. The home factory keeps references to both parameters, so they must
// outlive the returned object.
RootScreens realScreens(IncomingRequests &incoming, engine::EngineView &view)
{
    RootScreens screens;
    screens.keyStoreGate = [](SessionStore &store) -> QWidget * { return new KeyStoreGate(store); };
    screens.home = [&incoming, &view](AppServices &services, const QString &userId) -> QWidget * {
        auto *state = new HomeState(userId, services.apiClient, services.sessionStore,
                                    services.preferences, services.storage,
                                    services.realtimeClient, services.pushProvider);
        // New messages are notified while this account's home screen lives.
        if (services.realtimeClient)
            new NewMessageAlerts(
                *services.realtimeClient, incoming, services.preferences,
                [state] { return state->chats().openChatId(); }, state);
        auto *page = new HomePage(state);
        OpenHandlers open;
        open.openChat = [page](const QString &chatId) { page->openRequestedChat(chatId); };
        // This userId is the person being asked for. It hides the outer userId, which is the
        // account the home screen belongs to.
        open.openPerson = [page](const QString &userId) { page->openRequestedPerson(userId); };
        // Nothing on this desktop shares files with the program, so none ever arrive here.
        incoming.attach(page, std::move(open));
        markChatListPaint(page->chatList(), view);
        return page;
    };
    screens.signIn = [](AppServices &services) -> QWidget * {
        return new LoginScreen(services.accountAuth, services.sessionStore);
    };
    return screens;
}

// The service and key are taken by value because the coroutine suspends while the channel answers,
// and the caller's strings may be gone by then. The channels are held by reference and must
// outlive the task.
QCoro::Task<void> takeReadAhead(engine::MethodChannels &channels, QString service, QString key)
{
    const QString channel = QStringLiteral("kiveta/secure_storage");
    const QString method = QStringLiteral("readAhead");
    const QVariant asked = QVariantMap{{QStringLiteral("service"), service}};
    // Declared outside the try so that decoding the reply is not covered by the catch. Only a
    // missing plugin is tolerated; another exception from the call leaves through the task.
    QVariant reply;
    try {
        QCoro::Task<QVariant> answer = channels.invokeMethod(channel, method, asked);
        reply = co_await std::move(answer);
    } catch (const engine::MissingPluginException &) {
        // Nothing read ahead for this service: the reads ask the storage themselves.
        co_return;
    }
    // A reply that fromChannel does not accept gives an empty optional and is dropped, which
    // leaves the storage as it is when the plugin is missing.
    if (std::optional<SecureStorageReadAhead> readAhead = SecureStorageReadAhead::fromChannel(reply))
        SecureStorage::takeReadAhead(service, key, std::move(*readAhead));
}

// Fills in the work AppRun performs while starting. The lambdas hold the engine by reference and
// run later, so the engine must outlive whoever keeps the steps.
StartupSteps realSteps(engine::Engine &engine)
{
    StartupSteps steps;
    steps.startNativeCore = &startNativeCore;
    steps.secureStorageReadAhead = [&engine](QString service, QString key) {
        return takeReadAhead(engine.channels(), std::move(service), std::move(key));
    };
    steps.drainNativePanics = &drainNativePanics;
    steps.cleanAttachmentCache = [] {
        // Photos prepared for a message that was never sent are not kept across runs.
        removePreparedPhotos();
        return cleanAttachmentCache();
    };
    // Unlike the steps around it, this one is called right here, and its result is what gets
    // stored.
    steps.keys = nativeCoreKeys();
    steps.setUpTrayAndWindow = [&engine] { return setUpTrayAndWindow(engine.channels()); };
    steps.desktopPrefersDark = [&engine] { return desktopPrefersDark(engine.channels()); };
    // The call carries no arguments. A missing plugin is not caught here as it is in
    // takeReadAhead, so whoever awaits the step receives that exception.
    steps.exitRecords = [&engine] {
        return engine.channels().invokeMethod(QStringLiteral("online.kiveta/diagnostics"),
                                              QStringLiteral("exits"));
    };
    return steps;
}

// Runs the start and turns a failure into a logged error, a message to the user and exit status 1.
// Nothing happens after a successful start.
QCoro::Task<void> startOrQuit(AppRun *run, AppRun::Clock::time_point startedAt)
{
    // C++ does not allow co_await inside a catch handler, so the exception is stored and dealt
    // with after the block.
    std::exception_ptr failure;
    try {
        co_await run->start(startedAt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Awaited before the message is shown, because the message box blocks until it is
        // dismissed and the program may be killed while it stands there.
        co_await CrashLog().recordError(failure, CrashSource::async);
        // Without the native core nothing can be opened; say so instead of lingering unseen.
        const QString text =
            QStringLiteral("Kiveta не может запуститься: не загрузилось ядро шифрования.\n\n") +
            failureText(failure);
        // These two platforms show no windows, so a modal box would wait for a click that cannot
        // come. The text goes to standard error instead.
        const QString platform = QGuiApplication::platformName();
        if (platform == QStringLiteral("offscreen") || platform == QStringLiteral("minimal"))
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        else
            QMessageBox::critical(nullptr, QStringLiteral("Kiveta"), text);
        QCoreApplication::exit(1);
    }
}

} // namespace

} // namespace kiveta

// Exported with C linkage so the engine can find it by its plain name. It sets up the objects,
// spawns the start and returns, while the rest of the start continues as a coroutine on the event
// loop.
extern "C" __attribute__((visibility("default"))) void
kiveta_app_main(kiveta::engine::Engine *engine, int, const char *const *)
{
    using namespace kiveta;
    // Taken before anything else so that the measured start time includes the setup below.
    const auto startedAt = AppRun::Clock::now();
    makeFreedMemoryReturnable();
    // Installed before the style and the application's objects are created, so that critical
    // messages from their construction are recorded too.
    g_previousHandler = qInstallMessageHandler(&recordToolkitMessage);
    // The Fusion style is drawn by Qt itself, so widgets do not depend on the desktop's own style.
    // QApplication takes ownership of the style object.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    auto *toasts = new Toasts(engine->channels(), engine);
    auto *incoming = new IncomingRequests(
        engine->channels(), *toasts,
        [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, engine);
    auto *run = new AppRun(*engine->view(), Preferences::shared(), SecureStorage(),
                           realSteps(*engine), realScreens(*incoming, *engine->view()), engine);
    // Links, a launching notification and shared files are asked for after the first frame.
    QObject::connect(
        run, &AppRun::firstFrameTimed, incoming, [incoming] { spawnGuarded(incoming->start()); },
        Qt::SingleShotConnection);
    // Connected before the start is spawned, so a quit caused by a failed start also passes
    // through the flush.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, run,
                     [run] { run->flushBeforeQuit(std::chrono::seconds(2)); });
    // QCoro tasks begin at once, so startOrQuit runs inside this call up to its first real
    // suspension. That is why the root can already exist at the check below.
    spawnGuarded(startOrQuit(run, startedAt));
    // The start is now waiting for its tasks (unless they all finished at once).
    if (!run->root()) {
        auto *warmUp = new TextWarmUp(run);
        // Connected before the warm-up starts, so the signal that ends it cannot be missed.
        QObject::connect(run, &AppRun::rootShown, warmUp, &TextWarmUp::stop);
        warmUp->start();
    }
}
