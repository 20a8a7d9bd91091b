/*
 * Copies the platform's records of past exits into the crash log and stores the newest time seen,
 * so that a later start skips them. readExitRecords awaits the source, checks the fields of each
 * map, lets exitReasonText choose the reasons to keep and records those newer than the stored
 * mark. The mark is written once, after the whole list.
 */
#include "app/core/exit_records.h"

#include "app/core/crash_log.h"
#include "app/core/preferences.h"

#include <cmath>
#include <stdexcept>

namespace kiveta {

namespace {
const QString kLastExitSeen = QStringLiteral("last_exit_seen");

qint64 integerField(const QVariantMap &record, const QString &key)
{
    const auto it = record.constFind(key);
    // Absent or null counts as 0, a reason that has no text and is therefore skipped.
    if (it == record.constEnd() || !it->isValid() || it->isNull())
        return 0;
    bool ok = false;
    const double value = it->toDouble(&ok);
    if (!ok || !std::isfinite(value) || it->typeId() == QMetaType::QString)
        throw std::invalid_argument("exit record field is not a number");
    return qint64(std::trunc(value));
}
} // namespace

std::optional<QString> exitReasonText(qint64 reason, qint64 importance)
{
    switch (reason) {
    case 2: return QStringLiteral("Сигнал от системы");
    case 3:
        // Reason 3 is kept up to an importance of 100; 125, for example, gives none.
        if (importance > 100)
            return std::nullopt;
        return QStringLiteral("Не хватило памяти");
    case 4: return QStringLiteral("Исключение вне кода приложения");
    case 5: return QStringLiteral("Сбой в нативном коде");
    case 6: return QStringLiteral("Приложение не отвечало");
    case 7: return QStringLiteral("Не удалось запуститься");
    case 9: return QStringLiteral("Слишком много ресурсов");
    default: return std::nullopt;
    }
}

// The source is taken by value, so the callable and its captures live in this coroutine's frame
// while its task is suspended.
QCoro::Task<void> readExitRecords(ExitRecordSource source, Preferences &preferences)
{
    try {
        const QVariant answer = co_await source();
        if (answer.isNull() || !answer.canConvert<QVariantList>())
            co_return;
        const QVariantList list = answer.toList();
        if (list.isEmpty())
            co_return;
        // With no stored mark, every positive time counts as new.
        const qint64 lastSeen = preferences.getInt(kLastExitSeen).value_or(0);
        qint64 newest = lastSeen;
        const CrashLog log;
        for (const QVariant &element : list) {
            if (element.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap record = element.toMap();
            const qint64 at = integerField(record, QStringLiteral("at"));
            const qint64 reason = integerField(record, QStringLiteral("reason"));
            const qint64 importance = integerField(record, QStringLiteral("importance"));
            const QVariant trace = record.value(QStringLiteral("trace"));
            if (trace.isValid() && !trace.isNull() && trace.typeId() != QMetaType::QString)
                throw std::invalid_argument("exit record trace is not a text");
            // Raised before both skips, so a record left out for its reason still moves the mark:
            // from 6, the times 5, 10, 7, 12 and 11 take it to 12.
            newest = std::max(newest, at);
            if (at <= lastSeen)
                continue;
            const auto text = exitReasonText(reason, importance);
            if (!text)
                continue;
            co_await log.recordDeath(fromMillis(at), *text, trace.toString());
        }
        // Stored after the records, so a failure midway leaves the old mark in place and the list
        // is considered again.
        if (newest > lastSeen)
            co_await preferences.setInt(kLastExitSeen, newest);
    } catch (...) {
        // The platform keeps its exit reasons; they are read again at the next start.
    }
}

} // namespace kiveta
