#pragma once
// Moves the panics the native core has recorded into the diagnostics ring.

#include <QCoro/QCoroTask>

namespace kiveta {

// Records each panic text, in order, as a `native` entry; never fails: a failure to take them is
// itself recorded in the ring.
QCoro::Task<void> drainNativePanics();

} // namespace kiveta
