/*
 * Compares calendar dates, not elapsed hours: a message from 23:59 already counts as yesterday at
 * 00:01.
 */
#include "app/ui/topics/topic_time_text.h"

namespace kiveta {

QString topicTimeText(const QDateTime &time, const QDateTime &now)
{
    const QDateTime t = time.toLocalTime();
    const qint64 days = t.date().daysTo(now.toLocalTime().date());
    if (days <= 0)
        return t.toString(QStringLiteral("HH:mm"));
    if (days == 1)
        return QStringLiteral("вчера");
    return t.toString(QStringLiteral("dd.MM"));
}

} // namespace kiveta
