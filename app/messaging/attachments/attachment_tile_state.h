#pragma once
// The logic of the chat screen's attachment tile: its busy flag, error text and the plain file
// once known, the automatic load when it is first shown, the tap (viewer for pictures, else the
// default application) and saving a copy. The tile widget shows the state and forwards the
// user's actions; the platform parts (opening a file, the save dialog, the media viewer, the
// snack) are handed in, so the logic is tested without them.

#include "app/messaging/attachments/attachment_store.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kiveta {

struct AttachmentPlatform
{
    // Opens a file with the application the system has for it; false when none took it.
    std::function<bool(const QString &file)> openWithDefaultApp;
    SaveFileDialog saveDialog;
    // Shows the files from the index over the chat screen; finishes when the viewer is closed.
    std::function<QCoro::Task<void>(QList<AttachmentRecord> files, int index)> openViewer;
    // A short notice over the owning screen while it is shown.
    std::function<void(const QString &text)> showSnack;
};

// The desktop's default application and its save dialog; the viewer and the snack stay empty.
AttachmentPlatform systemAttachmentPlatform();

// Texts the tile and the viewer show.
QString attachmentSavedText(const QString &place);
QString attachmentSaveFailedText(std::exception_ptr failure);
inline constexpr char16_t kAttachmentOpenFailedText[] = u"Не удалось открыть вложение";
inline constexpr char16_t kNoAppForFileText[] = u"Нечем открыть этот файл";

class AttachmentTileState : public QObject
{
    Q_OBJECT
public:
    // `files` are the message's files (the viewer pages through them).
    AttachmentTileState(AttachmentRecord record, QList<AttachmentRecord> files,
                        AttachmentStore &store, AttachmentPlatform platform,
                        QObject *parent = nullptr);

    const AttachmentRecord &record() const { return m_record; }
    bool busy() const { return m_busy; }
    const QString &errorText() const { return m_errorText; }
    const std::optional<QString> &plainFile() const { return m_plainFile; }

    // The tile is no longer shown: results that arrive later change nothing and show nothing.
    void unmount();
    bool mounted() const { return m_mounted; }

    // The automatic load when the tile is first shown: a photo with a preview is left to its
    // preview until the user asks for more.
    QCoro::Task<void> openAttachment();
    // Downloads and decrypts; a failure shows on the tile and is recorded unless it was a
    // missing connection. Never fails.
    QCoro::Task<void> downloadAttachmentForView();
    QCoro::Task<void> tap();
    QCoro::Task<void> downloadThenOpen();
    void openWithDefaultApp();
    QCoro::Task<void> openAttachmentViewer();
    QCoro::Task<void> saveAttachmentToPictures();

signals:
    void changed();

private:
    void setBusy(bool busy);
    void showSnack(const QString &text);

    AttachmentRecord m_record;
    QList<AttachmentRecord> m_files;
    AttachmentStore &m_store;
    AttachmentPlatform m_platform;
    bool m_mounted = true;
    bool m_busy = false;
    QString m_errorText;
    std::optional<QString> m_plainFile;
};

} // namespace kiveta
