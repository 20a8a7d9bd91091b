#include "app/bridge/native_panics.h"

#include "app/bridge/core_functions.h"
#include "app/core/crash_log.h"

namespace kiveta {

QCoro::Task<void> drainNativePanics()
{
    const CrashLog log;
    QStringList panics;
    std::exception_ptr failure;
    try {
        panics = co_await takeNativePanics();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await log.recordError(std::move(failure), CrashSource::native);
        co_return;
    }
    // Each text is moved into its call: a copy made inside a co_await expression is destroyed
    // twice by this compiler.
    for (QString &text : panics)
        co_await log.recordNativePanic(std::move(text));
}

} // namespace kiveta
