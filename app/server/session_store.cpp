/*
 * Keeps the current session in memory and in secure storage, and announces changes through
 * changed(). Opening, replacing and clearing raise the generation, so a slow writer such as a
 * token refresh can be told that its session has been superseded. Ending a session for a reason
 * stores that reason in the preferences first and then clears.
 */
#include "app/server/session_store.h"

#include "app/core/preferences.h"

namespace kiveta {

namespace {
const QString kEndReasonKey = QStringLiteral("session_end_reason");
} // namespace

SessionStore::SessionStore(SecureStorage storage, Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_storage(std::move(storage))
    , m_preferences(preferences)
{
}

QString SessionStore::openErrorText() const
{
    return m_openError ? failureText(m_openError) : QString();
}

QCoro::Task<void> SessionStore::open()
{
    // Raised before the first suspension, so a writer holding an older generation is refused even
    // while the entry is still being read.
    ++m_generation;
    try {
        std::optional<Session> loaded;
        std::exception_ptr unreadable;
        if (const auto text = co_await m_storage.read(kEntry)) {
            const QByteArray bytes = text->toUtf8();
            auto json = nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
            try {
                loaded = decodeSession(json);
            } catch (const FormatException &) {
                // co_await is not allowed inside a catch block, so the error is kept here and
                // handled after it.
                unreadable = std::current_exception();
            }
            // An unreadable session is kept aside, where it stays available, and reported once
            // through the gate; the next open then starts signed out.
            if (unreadable) {
                // The copy is written before the entry is removed. If this write throws, the
                // original entry is still in place.
                co_await m_storage.write(kUnreadableEntry, *text);
                co_await m_storage.remove(kEntry);
            }
        }
        m_current = std::move(loaded);
        m_openError = unreadable;
        if (unreadable)
            note(QStringLiteral("Сохранённый сеанс не читается, он отложен под ") + kUnreadableEntry);
    } catch (...) {
        m_current.reset();
        m_openError = std::current_exception();
        note(QStringLiteral("Хранилище ключей не открылось: ") + failureText(m_openError));
    }
    // Emitted after a failure too, so listeners also learn that there is no session.
    emit changed();
}

QCoro::Task<void> SessionStore::write(Session session)
{
    // Memory is updated before the storage write is awaited, so current() returns the new session
    // while the write is pending.
    m_current = session;
    const QString text = QString::fromStdString(encodeSession(session).dump());
    WriteChain::Job job = [this, text]() -> QCoro::Task<void> {
        co_await m_storage.write(kEntry, text);
    };
    co_await m_chain.run(std::move(job));
    emit changed();
}

QCoro::Task<void> SessionStore::replaceSession(Session session)
{
    ++m_generation;
    co_await write(std::move(session));
}

// A refresh that began at generation 3 gets false if clear() has since moved it to 4, so it cannot
// bring back a closed session. A successful write leaves the generation as it is.
QCoro::Task<bool> SessionStore::writeIfCurrent(qint64 generation, Session session)
{
    if (generation != m_generation)
        co_return false;
    co_await write(std::move(session));
    co_return true;
}

QCoro::Task<void> SessionStore::clear()
{
    ++m_generation;
    m_current.reset();
    WriteChain::Job job = [this]() -> QCoro::Task<void> { co_await m_storage.remove(kEntry); };
    co_await m_chain.run(std::move(job));
    emit changed();
}

QCoro::Task<void> SessionStore::expire()
{
    // Stored before clear() emits changed(), so a listener can already read the reason. A failure
    // to store it is logged and does not stop the sign-out.
    co_await storeSessionEndReason(SessionEnd::expired);
    note(QStringLiteral("Сеанс кончился: сервер не принял refresh-токен"));
    co_await clear();
}

QCoro::Task<void> SessionStore::evict()
{
    co_await storeSessionEndReason(SessionEnd::evictedByOtherDevice);
    note(QStringLiteral("Сеанс закрыт: вход с другого устройства"));
    co_await clear();
}

void SessionStore::note(const QString &text) const
{
    m_diagnostics.reportError(text, CrashSource::session);
}

// A missing value, an unknown name and a failed read all give none. The enum's member name is what
// is stored, so renaming a member makes older values read as none.
SessionEnd SessionStore::readSessionEndReason() const
{
    try {
        const auto stored = m_preferences.getString(kEndReasonKey);
        return stored ? enumFromName<SessionEnd>(*stored).value_or(SessionEnd::none) : SessionEnd::none;
    } catch (...) {
        return SessionEnd::none;
    }
}

QCoro::Task<void> SessionStore::storeSessionEndReason(SessionEnd reason)
{
    // Leaves an earlier reason in place; removing it is the job of clearSessionEndReason.
    if (reason == SessionEnd::none)
        co_return;
    std::exception_ptr failure;
    try {
        co_await m_preferences.setString(kEndReasonKey, memberName(reason));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await CrashLog().recordError(failure, CrashSource::session);
}

QCoro::Task<void> SessionStore::clearSessionEndReason()
{
    std::exception_ptr failure;
    try {
        co_await m_preferences.remove(kEndReasonKey);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await CrashLog().recordError(failure, CrashSource::session);
}

} // namespace kiveta
