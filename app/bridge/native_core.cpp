/*
 * Loads the native library, checks that it matches the bindings, and makes its functions available
 * to the rest of the bridge. startNativeCore loads on a pool thread, then hands the library to
 * NativeCore::start, which binds the symbols, connects the reply ports and awaits the core's own
 * initialisation call. Until initialize has finished, exports() throws, so nothing can call into a
 * half-bound library. Retain and release functions for handle types are bound later, on first use.
 */
#include "app/bridge/native_core.h"

#include "app/bridge/core_call.h"
#include "app/bridge/reply_ports.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QLibrary>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace kiveta {

namespace {

// The cast cannot be checked: Function must match the signature the library really exports under
// that name. A missing symbol throws here, so callers never receive a null pointer.
template<typename Function>
Function bind(const NativeCoreLibrary &library, const char *name)
{
    auto symbol = reinterpret_cast<Function>(library.library->resolve(name));
    if (!symbol)
        throw NativeLoadError(
            QStringLiteral("в библиотеке нет функции %1: нативная библиотека, "
                           "вероятно, загружена неправильно (%2): %3")
                .arg(QString::fromLatin1(name), library.description, library.library->errorString())
                .toStdString());
    return symbol;
}

void (*g_shutdown)(void *) = nullptr;

// qAddPostRoutine takes a function without parameters, hence this wrapper. It does not test the
// pointer, so g_shutdown has to be set before registration.
void shutDownLibrary()
{
    g_shutdown(nullptr);
}

// The library's only end-of-run notice; registered for the first library of the process.
void registerShutdownOnce(const NativeCoreExports &exports)
{
    if (g_shutdown)
        return;
    g_shutdown = exports.shutdownCallback();
    qAddPostRoutine(&shutDownLibrary);
}

} // namespace

NativeCore &NativeCore::instance()
{
    static NativeCore core;
    return core;
}

void NativeCore::initialize(std::optional<NativeCoreLibrary> library)
{
    // m_exports doubles as the "initialised" flag and is assigned last. If loading, binding or the
    // hash check throws, it stays empty and a later call gets past this test.
    if (m_exports)
        throw NativeStateError("the native bridge must not be initialised twice");
    NativeCoreLibrary opened = library ? std::move(*library) : loadNativeCoreLibrary();
    NativeCoreExports exports;
    // The hash is compared before the other symbols are bound, so a library built from a different
    // interface is reported as out of sync and not as lacking some function.
    exports.contentHash = bind<decltype(exports.contentHash)>(opened, "kvc_content_hash");
    const std::int32_t libraryHash = exports.contentHash();
    if (libraryHash != core_interface::kContentHash)
        throw NativeStateError(
            QStringLiteral("content hash: bindings %1 vs library %2: out of sync, "
                           "rebuild both from the same interface")
                .arg(core_interface::kContentHash)
                .arg(libraryHash)
                .toStdString());
    exports.dispatch = bind<decltype(exports.dispatch)>(opened, "kvc_dispatch");
    exports.bufferAlloc = bind<decltype(exports.bufferAlloc)>(opened, "kvc_buffer_alloc");
    exports.bufferResize = bind<decltype(exports.bufferResize)>(opened, "kvc_buffer_resize");
    exports.setPostFunction =
        bind<decltype(exports.setPostFunction)>(opened, "kvc_set_post_function");
    exports.initHostApi = bind<decltype(exports.initHostApi)>(opened, "kvc_init_host_api");
    exports.shutdownCallback =
        bind<decltype(exports.shutdownCallback)>(opened, "kvc_shutdown_callback");

    // The ports exist before the library can post to them.
    ReplyPorts::instance();
    exports.setPostFunction(&ReplyPorts::post);
    exports.initHostApi(nullptr);
    registerShutdownOnce(exports);
    m_library = std::move(opened);
    m_exports = exports;
}

QCoro::Task<void> NativeCore::start(std::optional<NativeCoreLibrary> library)
{
    // Has to come first, as the call below goes through the exports it sets.
    initialize(std::move(library));
    co_await callNativeOn<core_interface::FunctionId::InitNativeCore, void>(*this);
}

const NativeCoreExports &NativeCore::exports() const
{
    if (!m_exports)
        throw NativeStateError(
            "the native bridge is not initialised yet: await its initialisation first");
    return *m_exports;
}

HandleTypeExports NativeCore::handleExports(std::size_t handleType)
{
    // Called for its exception alone, which guarantees that m_library is set before it is
    // dereferenced below.
    exports();
    auto &bound = m_handleExports.at(handleType);
    if (!bound) {
        const auto &names = core_interface::kHandleTypes[handleType];
        // Filled completely before it is stored, so a missing release function leaves the slot
        // empty and not half bound.
        HandleTypeExports found;
        found.retain = bind<decltype(found.retain)>(*m_library, names.retainExport);
        found.release = bind<decltype(found.release)>(*m_library, names.releaseExport);
        bound = found;
    }
    return *bound;
}

namespace {

struct OffThreadLoad
{
    std::optional<NativeCoreLibrary> library;
    std::exception_ptr failure;
};

OffThreadLoad loadOffThread()
{
    OffThreadLoad loaded;
    try {
        // The move to the UI thread happens here because Qt lets an object be pushed only from the
        // thread it currently lives in.
        loaded.library = loadNativeCoreLibrary();
        // Owned by the UI thread from here on, as if it had been loaded there.
        loaded.library->library->moveToThread(QCoreApplication::instance()->thread());
    } catch (...) {
        // Kept as a value and rethrown by startNativeCore on the awaiting side.
        loaded.failure = std::current_exception();
    }
    return loaded;
}

} // namespace

QCoro::Task<void> startNativeCore()
{
    // The library and the ones it needs are mapped and relocated on a pool thread, so that the UI
    // thread meanwhile takes the secure storage's answer and starts the other start tasks.
    QFuture<OffThreadLoad> loading = QtConcurrent::run(&loadOffThread);
    OffThreadLoad loaded = co_await loading;
    // Without this check, start would receive an empty optional and initialize would load the
    // library a second time, on the calling thread.
    if (loaded.failure)
        std::rethrow_exception(loaded.failure);
    QCoro::Task<void> started = NativeCore::instance().start(std::move(loaded.library));
    co_await std::move(started);
}

} // namespace kiveta
