/*
 * Keeps what one account has settled about the archive: three yes-or-no marks and a cursor for
 * each chat, in preferences whose keys end in the account id, so accounts do not mix. Marks can
 * only be set here, while cursors can rise or be cleared together.
 */
#include "app/messaging/archive/archive_flags.h"

#include "app/core/app_exceptions.h"

namespace kiveta {

// Keeps a pointer to the preferences, so they must outlive this object and its running tasks.
ArchiveFlags::ArchiveFlags(const QString &accountId, Preferences &preferences)
    : m_told(QStringLiteral("archive_told_") + accountId)
    , m_asked(QStringLiteral("archive_asked_") + accountId)
    , m_restored(QStringLiteral("archive_restored_") + accountId)
    , m_cursors(QStringLiteral("archive_cursor_") + accountId, preferences, readCursorMap,
                [](const CursorMap &cursors) { return cursorJson(cursors); })
    , m_preferences(&preferences)
{}

bool ArchiveFlags::flag(const QString &key) const
{
    try {
        // A missing value and one of another kind both read as false.
        return m_preferences->getBool(key).value_or(false);
    } catch (const FormatException &) {
        return false;
    }
}

QCoro::Task<void> ArchiveFlags::setFlag(QString key) const
{
    // A local copy, so the coroutine does not depend on this after it suspends.
    Preferences *preferences = m_preferences;
    try {
        co_await preferences->setBool(key, true);
    } catch (const std::exception &) {
        // A flag that did not stick shows the notice or asks once more, which is harmless.
    }
}

bool ArchiveFlags::told() const
{
    return flag(m_told);
}

bool ArchiveFlags::asked() const
{
    return flag(m_asked);
}

bool ArchiveFlags::restored() const
{
    return flag(m_restored);
}

CursorMap ArchiveFlags::cursors() const
{
    return m_cursors.load();
}

QCoro::Task<void> ArchiveFlags::markTold() const
{
    return setFlag(m_told);
}

QCoro::Task<void> ArchiveFlags::markAsked() const
{
    return setFlag(m_asked);
}

QCoro::Task<void> ArchiveFlags::markRestored() const
{
    return setFlag(m_restored);
}

QCoro::Task<void> ArchiveFlags::raiseCursor(QString groupId, qint64 seq) const
{
    // Captured by value, since the edit may run after this call has returned; a seq below the
    // stored cursor changes nothing.
    ChatMapPreference<CursorMap>::Edit raise = [groupId, seq](CursorMap &cursors) {
        return moveCursorUp(cursors, groupId, seq);
    };
    return m_cursors.change(std::move(raise));
}

QCoro::Task<void> ArchiveFlags::forgetCursors() const
{
    return m_cursors.clearAll();
}

} // namespace kiveta
