#pragma once
// The time of a topic's latest message in the topic list.

#include <QDateTime>
#include <QString>

namespace kiveta {

// In local time: "09:05" for today, "вчера" for the day before, else "07.03". Unlike the chat
// list there are no weekdays. A time after today (a clock ahead of this one) shows its time of
// day rather than a date that has not come yet.
QString topicTimeText(const QDateTime &time, const QDateTime &now);

} // namespace kiveta
