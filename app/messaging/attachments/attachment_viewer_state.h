#pragma once
// The logic of the chat screen's media viewer: the files it pages through, the current one
// decrypted for showing, and its open and save actions, each run under the viewer's busy flag.
// Pictures are decoded here under the received-picture limits, so a file that claims to be a
// photo cannot make the viewer allocate without bound.

#include "app/messaging/attachments/attachment_tile_state.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>

#include <functional>

namespace kiveta {

// The largest picture file the viewer reads; anything bigger is not shown as a picture.
inline constexpr qint64 kMaxViewedImageBytes = 64LL * 1024 * 1024;

// The picture in a decrypted file, or a null image when it is too large or not a picture.
QImage decodeAttachmentImage(const QString &plainFile);

class AttachmentViewerState : public QObject
{
    Q_OBJECT
public:
    // A negative start index is taken as 0.
    AttachmentViewerState(QList<AttachmentRecord> files, int startIndex, AttachmentStore &store,
                          AttachmentPlatform platform, QObject *parent = nullptr);

    const QList<AttachmentRecord> &files() const { return m_files; }
    int index() const { return m_index; }
    void setIndex(int index);
    bool busy() const { return m_busy; }
    // The viewer has closed: nothing is shown any more.
    void close() { m_shown = false; }

    // The current file decrypted and decoded for showing.
    QCoro::Task<QImage> currentImage();
    QCoro::Task<void> openCurrent();
    QCoro::Task<void> saveCurrent();

signals:
    void changed();

private:
    // Sets the busy flag, awaits the action and clears the flag while the viewer is shown; a
    // failure is passed on after that.
    QCoro::Task<void> runViewerAction(std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> openAction(AttachmentRecord record);
    QCoro::Task<void> saveAction(AttachmentRecord record);
    void showSnack(const QString &text);

    QList<AttachmentRecord> m_files;
    int m_index = 0;
    AttachmentStore &m_store;
    AttachmentPlatform m_platform;
    bool m_busy = false;
    bool m_shown = true;
};

} // namespace kiveta
