/*
 * Keeps a plain text editor and a text controller on the same text and selection, and turns some
 * keys and pastes into actions of the screen. An edit in the document goes through the length cut
 * to pushValue(); a change in the controller comes back through pullValue(). Both set m_syncing,
 * so the signals one of them sets off do not start the other. After either copy the highlighter
 * gets the controller's spans, since the document itself holds plain text.
 */
#include "app/ui/chat/composer/composer_field.h"

#include "app/ui/chat/composer/composer_highlighter.h"
#include "app/ui/chat/composer/composer_style.h"
#include "app/ui/chat/composer/composer_text_controller.h"
#include "app/ui/chat/screen/chat_screen_style.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/image_paste_scope.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace kiveta {

namespace {

constexpr const auto &st = style::kComposerField;
// UTF-16 code units; longer input is cut.
constexpr int kMaxLength = style::kChatScreen.composer.maxLength;

} // namespace

ComposerField::ComposerField(ComposerTextController *controller, ComposerFieldActions actions,
                             QWidget *parent)
    : QPlainTextEdit(parent)
    , m_controller(controller)
    , m_actions(std::move(actions))
    , m_highlighter(new ComposerHighlighter(document()))
{
    const QString name = QStringLiteral("Сообщение");
    setPlaceholderText(name);
    setAccessibleName(name);
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    document()->setDocumentMargin(0);
    setViewportMargins(st.paddingX, st.paddingY, st.paddingX, st.paddingY);
    m_highlighter->setTextColour(AppPalette::of(palette()).text);

    // contentsChange comes before textChanged, so the cut below already knows where the insertion
    // ended.
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { m_insertedEnd = position + added; });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        cutToMaxLength();
        pushValue();
        updateGeometry();
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &ComposerField::pushValue);
    connect(this, &QPlainTextEdit::selectionChanged, this, &ComposerField::pushValue);
    connect(m_controller, &ComposerTextController::changed, this, &ComposerField::pullValue);
    pullValue();
}

void ComposerField::cutToMaxLength()
{
    // characterCount() includes the closing paragraph separator, hence the 1. With a limit of
    // 10000, pasting 4 characters at the end of 9998 gives an excess of 2, and offsets 10000 to
    // 10002 are removed.
    const int excess = document()->characterCount() - 1 - kMaxLength;
    if (excess <= 0 || m_syncing)
        return;
    // The end of what was just typed or pasted goes, so the text before it stays whole.
    const int end = std::clamp(m_insertedEnd, excess, document()->characterCount() - 1);
    QTextCursor cut(document());
    cut.setPosition(end - excess);
    cut.setPosition(end, QTextCursor::KeepAnchor);
    cut.removeSelectedText();
}

void ComposerField::pushValue()
{
    if (m_syncing)
        return;
    const QTextCursor cursor = textCursor();
    ComposerEditingValue value;
    value.text = toPlainText();
    value.selection = {cursor.anchor(), cursor.position()};
    // The text being composed is not in the document yet: the range marks where it goes.
    if (m_composing)
        value.composing = {cursor.position(), cursor.position()};
    // One edit can raise the text, cursor and selection signals in turn; the repeats stop here.
    if (value == m_controller->value())
        return;
    m_syncing = true;
    m_controller->setValue(value);
    m_syncing = false;
    m_highlighter->setSpans(m_controller->spans());
}

void ComposerField::pullValue()
{
    if (m_syncing)
        return;
    m_syncing = true;
    // setPlainText() resets the caret and the undo history, so it runs only on a real difference.
    if (m_controller->text() != toPlainText())
        setPlainText(m_controller->text());
    const TextSelection selection = m_controller->selection();
    const int length = document()->characterCount() - 1;
    // A negative offset leaves the caret where it is. Offsets past the text are lowered to its
    // end, because QTextCursor refuses positions outside the document.
    if (selection.base >= 0 && selection.extent >= 0) {
        QTextCursor cursor = textCursor();
        cursor.setPosition(std::min(selection.base, length));
        cursor.setPosition(std::min(selection.extent, length), QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
    m_syncing = false;
    m_highlighter->setSpans(m_controller->spans());
    updateGeometry();
}

void ComposerField::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (event->modifiers() & Qt::ShiftModifier) {
            // A plain line break, so the document's offsets stay those of the text.
            textCursor().insertText(QStringLiteral("\n"));
            event->accept();
            return;
        }
        // While an input method composes, Enter goes to the base class and does not send.
        if (m_composing) {
            QPlainTextEdit::keyPressEvent(event);
            return;
        }
        event->accept();
        if (!event->isAutoRepeat() && m_actions.send)
            m_actions.send();
        return;
    }
    // Arrow keys can carry KeypadModifier, on macOS for one, so it is masked out. The handler is
    // asked last, once the other conditions hold; if it answers false, the key goes to the base
    // class.
    if (key == Qt::Key_Up && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        !m_composing && m_controller->text().isEmpty() && m_actions.editLastOwn &&
        m_actions.editLastOwn()) {
        event->accept();
        return;
    }
    if (key == Qt::Key_Escape) {
        if (m_actions.cancelReplyOrEdit && m_actions.cancelReplyOrEdit())
            event->accept();
        else
            event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ComposerField::inputMethodEvent(QInputMethodEvent *event)
{
    // Set before the base call, whose signals can already run pushValue(). The push after it is
    // needed because preedit text alone does not change toPlainText().
    m_composing = !event->preeditString().isEmpty();
    QPlainTextEdit::inputMethodEvent(event);
    pushValue();
}

bool ComposerField::canInsertFromMimeData(const QMimeData *source) const
{
    return (source && source->hasImage()) || QPlainTextEdit::canInsertFromMimeData(source);
}

void ComposerField::insertFromMimeData(const QMimeData *source)
{
    // Checked before text, so an image that comes with a text alternative leaves the text out.
    if (m_actions.pasteImage) {
        const QByteArray png = pngOfMimeData(source);
        if (!png.isEmpty()) {
            m_actions.pasteImage(png);
            return;
        }
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void ComposerField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        m_highlighter->setTextColour(AppPalette::of(palette()).text);
    QPlainTextEdit::changeEvent(event);
}

int ComposerField::lineCount() const
{
    // Counts lines as wrapped on screen: a paragraph wrapped to three lines and an empty one make
    // four, before the clamp. A block not laid out yet counts as one.
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    return std::clamp(lines, st.minLines, st.maxLines);
}

QSize ComposerField::sizeHint() const
{
    const int height =
        lineCount() * fontMetrics().lineSpacing() + 2 * st.paddingY + 2 * frameWidth();
    return {QPlainTextEdit::sizeHint().width(), height};
}

QSize ComposerField::minimumSizeHint() const
{
    return {QPlainTextEdit::minimumSizeHint().width(),
            st.minLines * fontMetrics().lineSpacing() + 2 * st.paddingY + 2 * frameWidth()};
}

} // namespace kiveta
