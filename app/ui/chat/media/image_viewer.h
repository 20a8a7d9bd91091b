#pragma once
// The pictures of one message over the whole window of the chat screen, one at a time: the
// picture fitted to the page (its preview until the full file is decrypted), a bar with the
// count, save, open in another application and close, arrows and the Left/Right keys between
// pictures, the thumbnail strip when there are several, a click on the picture that hides or
// shows the controls, zoom by double click and Ctrl+wheel, and Escape that closes the viewer.
// The viewer state does the work.

#include "app/messaging/attachments/attachment_viewer_state.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;

namespace kiveta {

class IconButton;
class ImageViewerFrame;
class ImageViewerThumbnailStrip;
class ProgressRing;
class TextButton;

class ImageViewer : public QWidget
{
    Q_OBJECT
public:
    // Covers the window `over` is in, with the state's files starting at its index.
    ImageViewer(std::unique_ptr<AttachmentViewerState> state, QWidget *over);
    ~ImageViewer() override;

    AttachmentViewerState &state() const { return *m_state; }
    bool controlsShown() const { return m_controlsShown; }
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    QWidget *page() const { return m_page; }
    // The picture is shown larger than fitted (a double click, or the wheel with Ctrl).
    bool zoomed() const;
    // The picture on the page: the full one once decoded, else the preview, else null.
    const QImage &picture() const { return m_picture; }

    void showPrevious();
    void showNext();
    void toggleControls();
    // Hides the viewer, gives the keyboard back to where it was, tells `closed` and deletes the
    // viewer later.
    void closeViewer();

signals:
    void closed();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onStateChanged();
    void load();
    QCoro::Task<void> loadCurrent(int generation);
    void render();
    void place();
    bool multi() const { return m_state->files().size() > 1; }

    std::unique_ptr<AttachmentViewerState> m_state;
    int m_shownIndex = -1;
    // Counts the loads so that a picture decoded after a page change is not shown.
    int m_generation = 0;
    bool m_controlsShown = true;
    bool m_loading = false;
    bool m_failed = false;
    bool m_closing = false;
    QImage m_picture;
    QPointer<QWidget> m_focusBefore;

    QWidget *m_page = nullptr;
    ImageViewerFrame *m_frame = nullptr;
    QWidget *m_bar = nullptr;
    QLabel *m_title = nullptr;
    IconButton *m_close = nullptr;
    IconButton *m_save = nullptr;
    IconButton *m_open = nullptr;
    IconButton *m_previous = nullptr;
    IconButton *m_next = nullptr;
    ProgressRing *m_ring = nullptr;
    TextButton *m_retry = nullptr;
    ImageViewerThumbnailStrip *m_strip = nullptr;
};

} // namespace kiveta
