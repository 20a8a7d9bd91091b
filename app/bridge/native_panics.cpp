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
        co_await log.recordError(failure, CrashSource::native);
        co_return;
    }
    for (const QString &text : std::as_const(panics))
        co_await log.recordNativePanic(text);
}

} // namespace kiveta
