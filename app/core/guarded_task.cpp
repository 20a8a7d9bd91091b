/*
 * Runs a task detached from its caller, records an exception that escapes it, then calls the
 * callback unless the context object has died meanwhile.
 */
#include "app/core/guarded_task.h"

#include "app/core/crash_log.h"

#include <QPointer>

namespace kiveta {

namespace {
QCoro::Task<void> guard(QCoro::Task<void> task, CrashSource source, QPointer<QObject> context,
                        bool hasContext, std::function<void()> done)
{
    try {
        co_await std::move(task);
    } catch (...) {
        CrashLog().recordError(std::current_exception(), source);
    }
    // QPointer is null both without a context and after its object died; hasContext tells the two
    // apart.
    if (done && (!hasContext || context))
        done();
}
} // namespace

void spawnGuarded(QCoro::Task<void> task, CrashSource source)
{
    guard(std::move(task), source, nullptr, false, nullptr);
}

void spawnFor(QObject *context, QCoro::Task<void> task, std::function<void()> done,
              CrashSource source)
{
    guard(std::move(task), source, context, true, std::move(done));
}

} // namespace kiveta
