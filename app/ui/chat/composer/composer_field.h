#pragma once
// The composer's text field over its text controller. On the desktop Enter sends and
// Shift+Enter breaks the line, Up in an empty field edits the last own message, Escape drops a
// reply or an edit, and a pasted image goes to the photos of the message instead of the text.

#include <QByteArray>
#include <QPlainTextEdit>

#include <functional>

namespace kiveta {

class ComposerHighlighter;
class ComposerTextController;

// What the field's keys and paste hand to the chat screen. A handler that answers false has
// found nothing to do, and the key goes on to the screen around the field.
struct ComposerFieldActions
{
    std::function<void()> send{};
    std::function<bool()> editLastOwn{};
    std::function<bool()> cancelReplyOrEdit{};
    std::function<void(const QByteArray &png)> pasteImage{};
};

class ComposerField : public QPlainTextEdit
{
    Q_OBJECT
public:
    ComposerField(ComposerTextController *controller, ComposerFieldActions actions,
                  QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void changeEvent(QEvent *event) override;

private:
    void cutToMaxLength();
    void pushValue();
    void pullValue();
    int lineCount() const;

    ComposerTextController *m_controller;
    ComposerFieldActions m_actions;
    ComposerHighlighter *m_highlighter;
    // The field and the controller update each other; this marks the field's own update.
    bool m_syncing = false;
    bool m_composing = false;
    // The end of the last insertion, where input past the length limit is cut.
    int m_insertedEnd = -1;
};

} // namespace kiveta
