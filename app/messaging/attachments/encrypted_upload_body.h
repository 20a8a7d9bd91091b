#pragma once
// The body of an attachment upload while the native core is still encrypting the file: reads
// the ciphertext from "<file>.tmp" as the core writes it (or from the file once the core has
// renamed it), up to the size the format fixes before a byte is written. The last byte is held
// back until the encryption has finished with a file of exactly that size, so a failed or
// changed encryption can never complete an upload.

#include <QFile>
#include <QIODevice>
#include <QString>
#include <QTimer>

#include <chrono>

namespace kiveta {

// The size of the encrypted copy of a plain file of `plainSize` bytes (the native core's
// attachment file format).
qint64 encryptedAttachmentSize(qint64 plainSize);

class EncryptedUploadBody : public QIODevice
{
    Q_OBJECT
public:
    // How often a body that has caught up with the encryption looks for more.
    static constexpr std::chrono::milliseconds kPollInterval{1};

    EncryptedUploadBody(QString file, qint64 encryptedSize);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    // The encryption has ended; `encrypted` tells whether it succeeded. The rest of the file is
    // given out only when it did and the file has the expected size; otherwise reading fails,
    // which fails the upload.
    void finish(bool encrypted);
    bool failed() const { return m_failed; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    bool openSource();
    // What may be read from the file now.
    qint64 readable() const;
    void poll();

    QString m_file;
    qint64 m_size;
    QFile m_source;
    qint64 m_read = 0;
    bool m_finished = false;
    bool m_failed = false;
    QTimer m_poll;
};

} // namespace kiveta
