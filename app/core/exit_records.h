#pragma once
// Earlier abnormal exits that the operating system remembers, taken into the diagnostics ring
// once each.

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>

namespace kiveta {

class Preferences;

// Asks the platform channel for its exit records; every failure ends it silently.
using ExitRecordSource = std::function<QCoro::Task<QVariant>()>;
QCoro::Task<void> readExitRecords(ExitRecordSource source, Preferences &preferences);

// The Russian text for a kept exit reason, or none for a reason that is skipped.
std::optional<QString> exitReasonText(qint64 reason, qint64 importance);

} // namespace kiveta
