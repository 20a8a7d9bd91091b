#pragma once
// Fire-and-forget tasks: a failure that escapes is recorded in the diagnostics ring instead of
// vanishing, and a completion callback runs only while its context object still lives.

#include "app/core/app_enums.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>

namespace kiveta {

void spawnGuarded(QCoro::Task<void> task, CrashSource source = CrashSource::async);
// Runs `done` after the task (whether it failed or not) if `context` is still alive.
void spawnFor(QObject *context, QCoro::Task<void> task, std::function<void()> done,
              CrashSource source = CrashSource::async);

} // namespace kiveta
