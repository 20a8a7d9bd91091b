#pragma once
// What this device remembers of one account's archive, in the preferences: whether the notice
// and the password prompt were shown, whether the first-start restore is done, and per chat the
// highest seq known to be in the archive. Reads never fail (what does not read is false or
// empty) and write failures are left out.

#include "app/core/preferences.h"
#include "app/messaging/cursors/chat_map_preference.h"
#include "app/messaging/cursors/cursor_json.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace kiveta {

class ArchiveFlags
{
public:
    explicit ArchiveFlags(const QString &accountId,
                          Preferences &preferences = Preferences::shared());

    bool told() const;
    bool asked() const;
    bool restored() const;
    CursorMap cursors() const;

    QCoro::Task<void> markTold() const;
    QCoro::Task<void> markAsked() const;
    QCoro::Task<void> markRestored() const;
    // Re-reads the map, so of two overlapping catch-ups the higher cursor stays.
    QCoro::Task<void> raiseCursor(QString groupId, qint64 seq) const;
    QCoro::Task<void> forgetCursors() const;

private:
    bool flag(const QString &key) const;
    QCoro::Task<void> setFlag(QString key) const;

    QString m_told;
    QString m_asked;
    QString m_restored;
    ChatMapPreference<CursorMap> m_cursors;
    Preferences *m_preferences;
};

} // namespace kiveta
