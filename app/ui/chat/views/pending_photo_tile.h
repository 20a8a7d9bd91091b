#pragma once
// A photo waiting in the message being written, as a small square in the composer's strip: its
// preview (or a picture icon), dimmed under a turning ring while it uploads, under an error badge
// when the upload failed, with a round cross in the corner that removes it.

#include "app/messaging/attachments/pending_attachment.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace kiveta {

class ProgressRing;

class PendingPhotoTile : public QWidget
{
    Q_OBJECT
public:
    explicit PendingPhotoTile(QWidget *parent = nullptr);

    void setAttachment(const PendingAttachment &attachment, std::function<void()> remove);
    QAbstractButton *removeButton() const;
    bool ringShown() const;
    // The preview as decoded for the tile; null when there is none or it does not decode.
    const QImage &preview() const { return m_preview; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    PendingAttachment m_attachment;
    std::function<void()> m_remove;
    QImage m_preview;
    ProgressRing *m_ring;
    QAbstractButton *m_removeButton;
};

} // namespace kiveta
