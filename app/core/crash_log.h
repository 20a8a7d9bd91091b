#pragma once
// The diagnostics ring: the last failures of the application, kept in "crashes.log" as JSON
// lines. Every handle writes the same file through one process-wide write chain, so all
// handles behave as one ring. Recording never fails.

#include "app/core/app_enums.h"
#include "app/core/local_time.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <vector>

namespace kiveta {

struct CrashRecord
{
    Micros at;
    CrashSource source = CrashSource::async;
    QString error;
    QString stack;
    QString build;

    nlohmann::ordered_json toJson() const;
    // Throws FormatException("unexpected crash record") for a record it cannot take.
    static CrashRecord fromJson(const nlohmann::ordered_json &json);
    bool operator==(const CrashRecord &) const = default;
};

class CrashLog
{
public:
    static constexpr int kCapacity = 20;

    QCoro::Task<void> recordError(std::exception_ptr error, CrashSource source,
                                  std::optional<QString> stack = std::nullopt) const;
    QCoro::Task<void> reportError(QString text, CrashSource source) const;
    QCoro::Task<void> recordNativePanic(QString text) const;
    QCoro::Task<void> recordDeath(Micros at, QString text, QString trace) const;

    std::vector<CrashRecord> readAll() const;
    QCoro::Task<void> clear() const;

    static QString filePath();
    // Completes when every record issued so far is written (used before the process ends).
    static QCoro::Task<void> drained();

private:
    QCoro::Task<void> append(CrashRecord record) const;
};

QString describeError(std::exception_ptr error);
// One line, trimmed, at most 200 characters plus "…".
QString clipErrorText(const QString &text);
// The first 20 lines of a stack trace.
QString stackHead(const std::optional<QString> &stack);
QString crashSourceLabel(CrashSource source);
QString formatCrashJournal(const std::vector<CrashRecord> &records);

extern const QString kNativeErrorPrefix;
extern const QString kNativePanicPrefix;

} // namespace kiveta
