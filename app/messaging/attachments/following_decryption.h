#pragma once
// Decrypts an attachment's ciphertext while it is still downloading: whenever another
// kStepBytes have arrived, the native core decrypts the whole chunks so far into the plain
// file's temporary, one call at a time, so that decryption keeps pace with the transfer
// instead of starting after it. The plain file is renamed into place by the core only once the
// last chunk has been checked.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <exception>
#include <optional>

namespace kiveta {

class FollowingDecryption : public QObject
{
    Q_OBJECT
public:
    // Bytes that must arrive before the next native call: fewer, larger calls.
    static constexpr qint64 kStepBytes = 1024 * 1024;

    FollowingDecryption(QString encryptedPath, QString plainPath, QByteArray key);
    ~FollowingDecryption() override;

    // The download's progress: the bytes in the encrypted file, and the whole file's size.
    void arrived(qint64 available, qint64 total);
    // Completes once the whole file (`total` bytes, all arrived) is decrypted and in place, or
    // with the decryption's failure. Either this or stop is awaited, once, before destruction.
    QCoro::Task<void> finish(qint64 total);
    // Stops after the call in flight and removes the plain temporary; never fails.
    QCoro::Task<void> stop();
    // The decryption's failure, once it has failed.
    std::exception_ptr failure() const { return m_failure; }

signals:
    void advanced();

private:
    QCoro::Task<void> run();
    QCoro::Task<void> follow();
    void wake();

    QString m_encrypted;
    QString m_plain;
    QByteArray m_key;
    QByteArray m_resume;
    qint64 m_available = 0;
    qint64 m_total = -1;
    qint64 m_asked = 0;
    bool m_stopped = false;
    bool m_waiting = false;
    std::exception_ptr m_failure;
    // Awaited by finish or stop: a task resumes its awaiter only once it has fully ended, so the
    // object may go as soon as they return.
    std::optional<QCoro::Task<void>> m_running;
};

} // namespace kiveta
