#include "host/linux/secret_service_warm_up.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace kiveta::host {

namespace {

constexpr int kOpenSession = 1 << 1; // SECRET_BACKEND_OPEN_SESSION
constexpr int kSessionBus = 2;       // G_BUS_TYPE_SESSION

bool secretsLiveElsewhere()
{
    const char *backend = std::getenv("QTKEYCHAIN_BACKEND");
    if (backend && *backend)
        return std::strcmp(backend, "libsecret") != 0;
    const char *desktop = std::getenv("XDG_CURRENT_DESKTOP");
    const char *session = std::getenv("DESKTOP_SESSION");
    return (desktop && std::strstr(desktop, "KDE")) ||
           (session && std::strncmp(session, "kde", 3) == 0) || std::getenv("KDE_FULL_SESSION");
}

template<typename Function>
bool bind(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

} // namespace

// The C functions used, declared here so the host needs no development headers: libsecret is
// opened at run time, as the storage library itself opens it, and brings GLib along.
struct SecretServiceWarmUp::Glib
{
    using Callback = void (*)(void *source, void *result, void *data);
    using SourceFunction = int (*)(void *data);

    void *(*getBus)(int type, void *cancellable, void **error) = nullptr;
    void (*getBackend)(int flags, void *cancellable, Callback callback, void *data) = nullptr;
    void *(*getBackendFinish)(void *result, void **error) = nullptr;
    void *(*newContext)() = nullptr;
    void (*pushContext)(void *context) = nullptr;
    void (*popContext)(void *context) = nullptr;
    void (*unrefContext)(void *context) = nullptr;
    void *(*newLoop)(void *context, int running) = nullptr;
    void (*runLoop)(void *loop) = nullptr;
    void (*quitLoop)(void *loop) = nullptr;
    void (*unrefLoop)(void *loop) = nullptr;
    void *(*newIdle)() = nullptr;
    void (*setCallback)(void *source, SourceFunction function, void *data, void *notify) = nullptr;
    unsigned (*attach)(void *source, void *context) = nullptr;
    void (*unrefSource)(void *source) = nullptr;
    void *(*newCancellable)() = nullptr;
    void (*cancel)(void *cancellable) = nullptr;
    void (*unref)(void *object) = nullptr;
    void (*freeError)(void *error) = nullptr;

    void *context = nullptr;
    void *loop = nullptr;
    void *cancellable = nullptr;

    bool load()
    {
        int mode = RTLD_LAZY | RTLD_LOCAL;
#ifndef KIVETA_SANITIZED_BUILD
        // libsecret and GLib's libraries it brings look their symbols up among themselves first,
        // not through the long list of toolkit libraries loaded before: opening them took a third
        // less. Sanitizer runtimes refuse a library opened this way.
        mode |= RTLD_DEEPBIND;
#endif
        void *library = dlopen("libsecret-1.so.0", mode);
        // libsecret stays loaded: the service it keeps for the process lives in it.
        return library && bind(library, "g_bus_get_sync", getBus) &&
               bind(library, "secret_backend_get", getBackend) &&
               bind(library, "secret_backend_get_finish", getBackendFinish) &&
               bind(library, "g_main_context_new", newContext) &&
               bind(library, "g_main_context_push_thread_default", pushContext) &&
               bind(library, "g_main_context_pop_thread_default", popContext) &&
               bind(library, "g_main_context_unref", unrefContext) &&
               bind(library, "g_main_loop_new", newLoop) &&
               bind(library, "g_main_loop_unref", unrefLoop) &&
               bind(library, "g_main_loop_run", runLoop) &&
               bind(library, "g_main_loop_quit", quitLoop) &&
               bind(library, "g_idle_source_new", newIdle) &&
               bind(library, "g_source_set_callback", setCallback) &&
               bind(library, "g_source_attach", attach) &&
               bind(library, "g_source_unref", unrefSource) &&
               bind(library, "g_cancellable_new", newCancellable) &&
               bind(library, "g_cancellable_cancel", cancel) &&
               bind(library, "g_object_unref", unref) && bind(library, "g_error_free", freeError);
    }
};

SecretServiceWarmUp::SecretServiceWarmUp()
{
    if (secretsLiveElsewhere()) {
        finish(false);
        return;
    }
    // Loaded here, before the toolkit's libraries: a process loads one library at a time, and the
    // worker, which needs libsecret, would otherwise wait for the toolkit's, which take longer
    // to load than the opening itself takes.
    auto glib = std::make_unique<Glib>();
    if (!glib->load()) {
        finish(false);
        return;
    }
    m_worker = std::thread([this, glib = std::move(glib)]() mutable { run(std::move(glib)); });
}

SecretServiceWarmUp::~SecretServiceWarmUp()
{
    if (!m_worker.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        if (m_glib) {
            m_glib->cancel(m_glib->cancellable);
            // The loop is stopped from inside: a source attached before it runs is still seen.
            void *stop = m_glib->newIdle();
            m_glib->setCallback(
                stop,
                [](void *glib) {
                    static_cast<Glib *>(glib)->quitLoop(static_cast<Glib *>(glib)->loop);
                    return 0;
                },
                m_glib.get(), nullptr);
            m_glib->attach(stop, m_glib->context);
            m_glib->unrefSource(stop);
        }
    }
    m_worker.join();
}

void SecretServiceWarmUp::whenFinished(std::function<void(bool opened)> done)
{
    std::unique_lock lock(m_outcomeMutex);
    if (!m_opened) {
        m_waiting.push_back(std::move(done));
        return;
    }
    const bool opened = *m_opened;
    lock.unlock();
    done(opened);
}

void SecretServiceWarmUp::finish(bool opened)
{
    std::vector<std::function<void(bool)>> waiting;
    {
        std::lock_guard lock(m_outcomeMutex);
        if (m_opened)
            return;
        m_opened = opened;
        waiting.swap(m_waiting);
    }
    for (const auto &done : waiting)
        done(opened);
}

void SecretServiceWarmUp::run(std::unique_ptr<Glib> glib)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            finish(false);
            return;
        }
        // A context of this thread's own: the service's bus signals are delivered here, and
        // this thread keeps serving them for the run.
        glib->context = glib->newContext();
        glib->pushContext(glib->context);
        glib->loop = glib->newLoop(glib->context, 0);
        glib->cancellable = glib->newCancellable();
        m_glib = std::move(glib);
    }
    // The session bus is connected here, on this thread: asked for asynchronously, it would be
    // connected on one more thread GLib starts, and no thread starts while libraries load. The
    // connection is the one libsecret then finds and shares; this reference keeps it for the
    // process.
    void *error = nullptr;
    if (m_glib->getBus(kSessionBus, m_glib->cancellable, &error)) {
        m_glib->getBackend(
            kOpenSession, m_glib->cancellable,
            [](void *, void *result, void *self) {
                auto *warmUp = static_cast<SecretServiceWarmUp *>(self);
                void *error = nullptr;
                // The backend is kept for the process and this reference stays with it:
                // libsecret's cache holds the first backend it makes without a reference of its
                // own.
                void *backend = warmUp->m_glib->getBackendFinish(result, &error);
                // A failure is left to the application's own read, which reports it.
                if (error)
                    warmUp->m_glib->freeError(error);
                warmUp->finish(backend != nullptr);
            },
            this);
    } else {
        // Left to the application's own read as well.
        if (error)
            m_glib->freeError(error);
        finish(false);
    }
    // Until the destructor stops it, whatever the outcome.
    m_glib->runLoop(m_glib->loop);
    finish(false);
    m_glib->unref(m_glib->cancellable);
    m_glib->unrefLoop(m_glib->loop);
    m_glib->popContext(m_glib->context);
    m_glib->unrefContext(m_glib->context);
}

} // namespace kiveta::host
