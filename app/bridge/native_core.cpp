#include "app/bridge/native_core.h"

#include "kiveta_core_interface.h"

#include <QLibrary>

namespace kiveta {

namespace {

template <typename Function>
Function bind(const NativeCoreLibrary &library, const char *name)
{
    auto symbol = reinterpret_cast<Function>(library.library->resolve(name));
    if (!symbol)
        throw NativeLoadError(QStringLiteral("в библиотеке нет функции %1: нативная библиотека, "
                                             "вероятно, загружена неправильно (%2): %3")
                                  .arg(QString::fromLatin1(name), library.description,
                                       library.library->errorString())
                                  .toStdString());
    return symbol;
}

} // namespace

NativeCore &NativeCore::instance()
{
    static NativeCore core;
    return core;
}

void NativeCore::initialize(std::optional<NativeCoreLibrary> library)
{
    if (m_exports)
        throw NativeStateError("the native bridge must not be initialised twice");
    NativeCoreLibrary opened = library ? std::move(*library) : loadNativeCoreLibrary();
    NativeCoreExports exports;
    exports.contentHash = bind<decltype(exports.contentHash)>(opened, "kvc_content_hash");
    const std::int32_t libraryHash = exports.contentHash();
    if (libraryHash != core_interface::kContentHash)
        throw NativeStateError(QStringLiteral("content hash: bindings %1 vs library %2: out of sync, "
                                              "rebuild both from the same interface")
                                   .arg(core_interface::kContentHash)
                                   .arg(libraryHash)
                                   .toStdString());
    exports.dispatch = bind<decltype(exports.dispatch)>(opened, "kvc_dispatch");
    exports.bufferAlloc = bind<decltype(exports.bufferAlloc)>(opened, "kvc_buffer_alloc");
    exports.bufferResize = bind<decltype(exports.bufferResize)>(opened, "kvc_buffer_resize");
    exports.setPostFunction = bind<decltype(exports.setPostFunction)>(opened, "kvc_set_post_function");
    exports.initHostApi = bind<decltype(exports.initHostApi)>(opened, "kvc_init_host_api");
    exports.shutdownCallback = bind<decltype(exports.shutdownCallback)>(opened, "kvc_shutdown_callback");
    m_library = std::move(opened);
    m_exports = exports;
}

const NativeCoreExports &NativeCore::exports() const
{
    if (!m_exports)
        throw NativeStateError("the native bridge is not initialised yet: await its initialisation first");
    return *m_exports;
}

QCoro::Task<void> startNativeCore()
{
    NativeCore::instance().initialize();
    co_return;
}

} // namespace kiveta
