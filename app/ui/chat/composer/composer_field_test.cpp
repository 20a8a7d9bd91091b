/*
 * Sends synthetic keys, input method events and pastes to a field and checks what reaches the
 * controller, the action handlers and the widget around it. A Fixture holds these together: its
 * handlers count calls or keep the pasted bytes, and two of them answer from flags a test can
 * change. Key and input method events go through QApplication::sendEvent(), which delivers them
 * before it returns, so results can be checked on the next line.
 */
#include "app/ui/chat/composer/composer_field.h"

#include "app/ui/chat/composer/composer_text_controller.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <memory>

namespace kiveta {
namespace {

// The screen around the field: it counts the keys the field passes on.
class Around : public QWidget
{
public:
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            ++escapes;
    }
};

// The handlers capture this, so a Fixture has to stay where it was built.
struct Fixture
{
    Fixture()
    {
        ComposerFieldActions actions;
        actions.send = [this] { ++sends; };
        actions.editLastOwn = [this] {
            ++editAsks;
            return hasOwnMessage;
        };
        actions.cancelReplyOrEdit = [this] {
            ++cancelAsks;
            return hasReplyOrEdit;
        };
        actions.pasteImage = [this](const QByteArray &png) { pasted = png; };
        // As a child of around the field is deleted with it, and key events it ignores go up to
        // around.
        field = new ComposerField(&controller, actions, &around);
        around.show();
        field->setFocus();
    }

    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), repeat);
        QApplication::sendEvent(field, &press);
    }
    void typeText(const QString &text)
    {
        // Key code 0 matches none of the field's special keys; the editor inserts the whole string
        // as one edit.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(field, &press);
    }

    // Declared before around and so destroyed after it: the field dies with around while its
    // controller still exists.
    ComposerTextController controller;
    Around around;
    ComposerField *field = nullptr;
    int sends = 0;
    int editAsks = 0;
    int cancelAsks = 0;
    bool hasOwnMessage = true;
    bool hasReplyOrEdit = true;
    QByteArray pasted;
};

TEST(ComposerField, enterSendsOncePerStrokeAndShiftEnterBreaksTheLine)
{
    Fixture f;
    f.typeText(QStringLiteral("привет"));
    f.key(Qt::Key_Return, Qt::ShiftModifier);
    f.typeText(QStringLiteral("мир"));
    EXPECT_EQ(f.controller.text(), QStringLiteral("привет\nмир"));
    EXPECT_EQ(f.sends, 0);

    // The first press sends, the auto-repeat does not, and keypad Enter sends again: two in all.
    // The handler only counts, so the text stays.
    f.key(Qt::Key_Return);
    f.key(Qt::Key_Return, Qt::NoModifier, true);
    f.key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(f.sends, 2) << "a held key sends once";
    EXPECT_EQ(f.controller.text(), QStringLiteral("привет\nмир")) << "Enter inserts nothing";
}

TEST(ComposerField, enterDuringAnInputMethodCompositionDoesNotSend)
{
    Fixture f;
    QInputMethodEvent composing(QStringLiteral("при"), {});
    QApplication::sendEvent(f.field, &composing);
    EXPECT_TRUE(f.controller.composing().isSet());
    f.key(Qt::Key_Return);
    EXPECT_EQ(f.sends, 0);

    // A default event has no preedit text, so it ends the composition as it commits.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("привет"));
    QApplication::sendEvent(f.field, &commit);
    EXPECT_FALSE(f.controller.composing().isSet());
    // The check looks at the end alone because the Enter above went to the editor and may have
    // left a line break in front.
    EXPECT_TRUE(f.controller.text().endsWith(QStringLiteral("привет")));
    f.key(Qt::Key_Return);
    EXPECT_EQ(f.sends, 1);
}

TEST(ComposerField, upEditsTheLastOwnMessageOnlyFromAnEmptyField)
{
    Fixture f;
    f.key(Qt::Key_Up);
    EXPECT_EQ(f.editAsks, 1);

    f.typeText(QStringLiteral("a"));
    f.key(Qt::Key_Up);
    EXPECT_EQ(f.editAsks, 1) << "Up moves the caret in a field with text";
}

TEST(ComposerField, escapeCancelsAReplyOrEditElseGoesToTheScreen)
{
    Fixture f;
    f.key(Qt::Key_Escape);
    EXPECT_EQ(f.cancelAsks, 1);
    EXPECT_EQ(f.around.escapes, 0);

    // With nothing to cancel the field ignores the key, and Qt passes it to the parent.
    f.hasReplyOrEdit = false;
    f.key(Qt::Key_Escape);
    EXPECT_EQ(f.cancelAsks, 2);
    EXPECT_EQ(f.around.escapes, 1);
}

TEST(ComposerField, aPastedImageGoesToThePhotosAndTextPastesAsText)
{
    Fixture f;
    f.controller.setText(QStringLiteral("подпись"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    auto *withImage = new QMimeData;
    withImage->setImageData(image);
    withImage->setText(QStringLiteral("не вставлять"));
    // The clipboard takes ownership of withImage.
    QApplication::clipboard()->setMimeData(withImage);
    f.field->paste();
    EXPECT_TRUE(f.pasted.startsWith("\x89PNG"));
    EXPECT_EQ(f.controller.text(), QStringLiteral("подпись"));

    f.pasted.clear();
    QApplication::clipboard()->setText(QStringLiteral(" и текст"));
    f.field->paste();
    EXPECT_TRUE(f.pasted.isEmpty());
    EXPECT_EQ(f.controller.text(), QStringLiteral("подпись и текст"));
}

TEST(ComposerField, inputPastTheLengthLimitIsCut)
{
    Fixture f;
    // 9998 and 4 make 10002, two over the limit, so the end of the paste, "cd", is cut.
    f.controller.setText(QString(9998, QLatin1Char('x')));
    QApplication::clipboard()->setText(QStringLiteral("abcd"));
    f.field->paste();
    EXPECT_EQ(f.controller.text().size(), 10000);
    EXPECT_TRUE(f.controller.text().endsWith(QStringLiteral("xab")));
}

TEST(ComposerField, showsTheSpansAndKeepsThemThroughTyping)
{
    Fixture f;
    f.controller.setText(QStringLiteral("жирный текст"));
    f.controller.setSpans({{0, 6, FormatStyle::bold}});
    QTextCursor cursor = f.field->textCursor();
    cursor.setPosition(0);
    f.field->setTextCursor(cursor);
    // Six characters go in before the bold word, so its span moves from 0 to 6 and keeps its
    // length.
    f.typeText(QStringLiteral("очень "));
    EXPECT_EQ(f.controller.spans(), (QList<FormatSpan>{{6, 6, FormatStyle::bold}}));

    // A syntax highlighter puts its formats in the block's layout, not in the document, so they
    // are read there.
    const QList<QTextLayout::FormatRange> formats =
        f.field->document()->firstBlock().layout()->formats();
    ASSERT_EQ(formats.size(), 1);
    EXPECT_EQ(formats[0].start, 6);
    EXPECT_EQ(formats[0].length, 6);
    EXPECT_EQ(formats[0].format.fontWeight(), QFont::Bold);

    f.controller.clearAll();
    EXPECT_TRUE(f.field->toPlainText().isEmpty());
    EXPECT_TRUE(f.field->document()->firstBlock().layout()->formats().isEmpty());
}

TEST(ComposerField, isNamedForScreenReaders)
{
    Fixture f;
    QAccessibleInterface *field = QAccessible::queryAccessibleInterface(f.field);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->role(), QAccessible::EditableText);
    EXPECT_EQ(field->text(QAccessible::Name), QStringLiteral("Сообщение"));
}

} // namespace
} // namespace kiveta
