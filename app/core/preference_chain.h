#pragma once
// One write chain per preference key for the whole process, so every holder of an account's
// store orders its read-change-write steps on that preference after the others'.

#include "app/core/preferences.h"
#include "app/core/write_chain.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace kiveta {

WriteChain &preferenceChain(const QString &key);
// Removes the preference after the writes already in its chain; a failure leaves it in place.
QCoro::Task<void> removePreferenceChained(Preferences &preferences, QString key);
// The same, passing the failure on.
QCoro::Task<void> removePreferenceChainedOrFail(Preferences &preferences, QString key);

} // namespace kiveta
