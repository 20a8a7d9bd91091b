/*
 * Feeds a growing ciphertext to decryptFilePart, carrying the resume state returned by one call
 * into the next. The constructor starts a single coroutine, arrived records progress and wakes it,
 * and the coroutine sleeps on the advanced signal between steps. finish and stop both consume that
 * same task, so just one of them may be awaited. A decryption error is stored until finish
 * rethrows it.
 */
#include "app/messaging/attachments/following_decryption.h"

#include "app/bridge/core_functions.h"

#include <QCoro/QCoroSignal>
#include <QFile>

#include <stdexcept>

namespace kiveta {

FollowingDecryption::FollowingDecryption(QString encryptedPath, QString plainPath, QByteArray key)
    : m_encrypted(std::move(encryptedPath))
    , m_plain(std::move(plainPath))
    , m_key(std::move(key))
{
    // QCoro tasks start at once, but m_total is still -1, so this runs only to the first wait.
    m_running.emplace(run());
}

FollowingDecryption::~FollowingDecryption()
{
    m_resume.fill('\0');
}

void FollowingDecryption::arrived(qint64 available, qint64 total)
{
    m_available = available;
    m_total = total;
    wake();
}

void FollowingDecryption::wake()
{
    // Once per wait: the signal awaiter resumes through a queued call that captures it, and a
    // second emission before that call would reach the awaiter after it is gone.
    if (!m_waiting)
        return;
    m_waiting = false;
    emit advanced();
}

QCoro::Task<void> FollowingDecryption::run()
{
    try {
        co_await follow();
    } catch (...) {
        m_failure = std::current_exception();
    }
}

QCoro::Task<void> FollowingDecryption::follow()
{
    for (;;) {
        if (m_stopped)
            co_return;
        const bool whole = m_total >= 0 && m_available >= m_total;
        // With 3 MiB asked for, 3.5 MiB waits and 4 MiB starts a call; a whole file goes through
        // however little is new.
        if (m_total >= 0 && (whole || m_available - m_asked >= kStepBytes)) {
            m_asked = m_available;
            QByteArray next = co_await decryptFilePart(m_encrypted, m_plain, m_key, m_resume,
                                                       m_available, m_total);
            m_resume.fill('\0');
            m_resume = std::move(next);
            // An empty state ends the work; otherwise the loop checks again, as more may have
            // arrived during the call.
            if (m_resume.isEmpty())
                co_return;
            continue;
        }
        m_waiting = true;
        co_await qCoro(this, &FollowingDecryption::advanced);
    }
}

QCoro::Task<void> FollowingDecryption::finish(qint64 total)
{
    arrived(total, total);
    co_await std::move(*m_running);
    if (m_failure)
        std::rethrow_exception(m_failure);
    if (m_stopped)
        throw std::logic_error("the decryption was stopped before the file was whole");
}

QCoro::Task<void> FollowingDecryption::stop()
{
    m_stopped = true;
    wake();
    // Cannot throw a decryption error: run has caught it into m_failure.
    co_await std::move(*m_running);
    QFile::remove(m_plain + QStringLiteral(".tmp"));
}

} // namespace kiveta
