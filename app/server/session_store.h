#pragma once
// The current session, mirrored from the secure storage entry "session_v1", with a generation
// counter that tells asynchronous writers whether their session is still current. Every storage
// operation on the entry runs through one write chain.

#include "app/core/app_enums.h"
#include "app/core/crash_log.h"
#include "app/core/secure_storage.h"
#include "app/core/write_chain.h"
#include "app/server/session.h"

#include <QObject>

#include <exception>
#include <optional>

namespace kiveta {

class Preferences;

class SessionStore : public QObject
{
    Q_OBJECT
public:
    SessionStore(SecureStorage storage, Preferences &preferences, QObject *parent = nullptr);

    const std::optional<Session> &current() const { return m_current; }
    qint64 generation() const { return m_generation; }
    // The failure of the last open, kept for the key-store gate.
    std::exception_ptr openError() const { return m_openError; }
    QString openErrorText() const;

    QCoro::Task<void> open();
    QCoro::Task<void> replaceSession(Session session);
    QCoro::Task<bool> writeIfCurrent(qint64 generation, Session session);
    QCoro::Task<void> clear();
    QCoro::Task<void> expire();
    QCoro::Task<void> evict();
    void note(const QString &text) const;

    SessionEnd readSessionEndReason() const;
    QCoro::Task<void> storeSessionEndReason(SessionEnd reason);
    QCoro::Task<void> clearSessionEndReason();

    QCoro::Task<void> drained() { return m_chain.drained(); }

    static inline const QString kEntry = QStringLiteral("session_v1");
    static inline const QString kUnreadableEntry = QStringLiteral("session_v1_unreadable");

signals:
    void changed();

private:
    QCoro::Task<void> write(Session session);

    SecureStorage m_storage;
    Preferences &m_preferences;
    std::optional<Session> m_current;
    qint64 m_generation = 0;
    std::exception_ptr m_openError;
    CrashLog m_diagnostics;
    WriteChain m_chain;
};

} // namespace kiveta
