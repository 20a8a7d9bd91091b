/*
 * Logs an unreadable stored value the first time its key is seen, using a process-wide set that is
 * never emptied while the program runs.
 */
#include "app/chats/islands/unreadable_value.h"

#include "app/core/crash_log.h"

#include <QSet>

namespace kiveta {

void reportUnreadableOnce(const QString &key, const QString &what)
{
    static QSet<QString> reported;
    if (reported.contains(key))
        return;
    reported.insert(key);
    CrashLog().reportError(what + QStringLiteral(" не читается: значение оставлено как есть"),
                           CrashSource::optional);
}

} // namespace kiveta
