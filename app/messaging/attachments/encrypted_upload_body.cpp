/*
 * Lets an upload read an encrypted file while it is still being written. A timer started by the
 * constructor looks for new bytes and emits readyRead, and readData hands them out. The last byte
 * is withheld until finish() reports success, so an encryption that failed cannot pass for a
 * complete body.
 */
#include "app/messaging/attachments/encrypted_upload_body.h"

#include <QFileInfo>

#include <algorithm>

namespace kiveta {

namespace {

// "KVF1", the secretstream header, and each chunk's 17 bytes over its 64 KiB of plaintext.
constexpr qint64 kStartBytes = 4 + 24;
constexpr qint64 kChunkBytes = 64 * 1024;
constexpr qint64 kChunkOverhead = 17;

} // namespace

// An empty file still has one chunk: 28 + 0 + 17 = 45 bytes. 100000 bytes need two chunks: 28 +
// 100000 + 34 = 100062.
qint64 encryptedAttachmentSize(qint64 plainSize)
{
    const qint64 chunks = std::max<qint64>(1, (plainSize + kChunkBytes - 1) / kChunkBytes);
    return kStartBytes + plainSize + chunks * kChunkOverhead;
}

EncryptedUploadBody::EncryptedUploadBody(QString file, qint64 encryptedSize)
    : m_file(std::move(file))
    , m_size(encryptedSize)
{
    m_poll.setTimerType(Qt::PreciseTimer);
    m_poll.setInterval(kPollInterval);
    connect(&m_poll, &QTimer::timeout, this, &EncryptedUploadBody::poll);
    m_poll.start();
}

bool EncryptedUploadBody::openSource()
{
    if (m_source.isOpen())
        return true;
    // The temporary first: once renamed, the same bytes are under the file's own name.
    for (const QString &name : {m_file + QStringLiteral(".tmp"), m_file}) {
        m_source.setFileName(name);
        if (m_source.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return true;
    }
    return false;
}

qint64 EncryptedUploadBody::readable() const
{
    if (m_failed || !m_source.isOpen())
        return 0;
    // With a size of 100062, at most 100061 bytes can be read before finish().
    const qint64 limit = m_finished ? m_size : m_size - 1;
    return std::max<qint64>(0, std::min(m_source.size(), limit) - m_read);
}

qint64 EncryptedUploadBody::bytesAvailable() const
{
    return QIODevice::bytesAvailable() + readable();
}

qint64 EncryptedUploadBody::readData(char *data, qint64 maxSize)
{
    if (m_failed)
        return -1;
    if (!openSource())
        return 0;
    // Returning 0 means nothing to read yet, while -1 reports a failure.
    const qint64 wanted = std::min(maxSize, readable());
    if (wanted <= 0)
        return 0;
    const qint64 got = m_source.read(data, wanted);
    if (got < 0) {
        m_failed = true;
        return -1;
    }
    m_read += got;
    return got;
}

qint64 EncryptedUploadBody::writeData(const char *, qint64)
{
    return -1;
}

void EncryptedUploadBody::finish(bool encrypted)
{
    m_finished = true;
    // The size is checked under the file's final name, so a successful finish must come after the
    // rename.
    m_failed = !encrypted || QFileInfo(m_file).size() != m_size;
    m_poll.stop();
    // Whoever waits for data learns the outcome: the last byte, or a failed read.
    emit readyRead();
}

void EncryptedUploadBody::poll()
{
    if (openSource() && readable() > 0)
        emit readyRead();
}

} // namespace kiveta
