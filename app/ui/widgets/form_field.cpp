/*
 * Assembles a label, a box with prefix and line edit, and a note line into one form input. The
 * box's fill and outline are painted by the field itself from the edit's focus, the message and
 * the enabled state, so a change in any of these needs a repaint of the field. setHelper and
 * setMessage both go through showNote, which decides what the note line says.
 */
#include "app/ui/widgets/form_field.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/emoji_text.h"
#include "app/ui/widgets/widgets_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets;

} // namespace

FormField::FormField(const QString &label, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(st.field.labelGap);
    m_label = new QLabel(label, this);
    m_box = new QWidget(this);
    m_box->setFixedHeight(st.field.height);
    auto *row = new QHBoxLayout(m_box);
    row->setContentsMargins(st.field.padding, 0, st.field.trailingInset, 0);
    row->setSpacing(st.field.innerSpacing);
    m_prefix = new QLabel(m_box);
    m_prefix->hide();
    m_edit = new QLineEdit(m_box);
    m_edit->setFrame(false);
    // Focus changes arrive at the edit, while the outline that depends on them is painted by this
    // widget; the filter connects the two.
    m_edit->installEventFilter(this);
    new EmojiLineFormatter(m_edit);
    m_label->setBuddy(m_edit);
    // The label is not the edit's sibling, so the accessibility layer would not find it as a buddy.
    m_edit->setAccessibleName(label);
    row->addWidget(m_prefix);
    row->addWidget(m_edit, 1);
    m_note = new QLabel(this);
    m_note->hide();
    QFont small = m_note->font();
    small.setPointSize(st.field.notePointSize);
    m_note->setFont(small);
    column->addWidget(m_label);
    column->addWidget(m_box);
    column->addWidget(m_note);
    setFocusProxy(m_edit);
}

void FormField::setPrefix(const QString &prefix)
{
    m_prefix->setText(prefix);
    // A hidden label takes no room in the row, so without a prefix the text starts at the padding.
    m_prefix->setVisible(!prefix.isEmpty());
}

void FormField::setHelper(const QString &helper)
{
    m_helper = helper;
    showNote();
}

void FormField::setTrailing(QWidget *button)
{
    button->setParent(m_box);
    // The cast relies on the constructor having given the box a QHBoxLayout. The button is
    // appended, so it lands after the edit.
    static_cast<QHBoxLayout *>(m_box->layout())->addWidget(button);
}

// No value clears the message and brings the helper text back.
void FormField::setMessage(const std::optional<QString> &message)
{
    m_message = message;
    showNote();
    update();
}

void FormField::showNote()
{
    const AppPalette colours = AppPalette::of(palette());
    QPalette notePalette = m_note->palette();
    // The message takes precedence over the helper in both colour and text. With the helper "A"
    // and the message "B" the note shows "B" in the error colour, and after the message is cleared
    // "A" in the secondary one.
    notePalette.setColor(QPalette::WindowText, m_message ? colours.error : colours.secondaryText);
    m_note->setPalette(notePalette);
    m_note->setText(m_message.value_or(m_helper));
    m_note->setVisible(m_message || !m_helper.isEmpty());
    // What is read under the field is what an assistive tool reads with it.
    if (m_edit->accessibleDescription() != m_note->text())
        m_edit->setAccessibleDescription(m_note->text());
}

QRect FormField::boxRect() const
{
    // The box is a direct child, so its geometry is already in the coordinates paintEvent draws
    // in.
    return m_box->geometry();
}

bool FormField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // The event is passed on, so the edit still handles its own focus change.
    return QWidget::eventFilter(watched, event);
}

void FormField::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = m_edit->hasFocus();
    const int stroke = focused ? st.field.focusWidth : st.field.outlineWidth;
    // The error colour wins over focus; a focused field with a message then differs from an
    // unfocused one by its stroke width.
    QColor edge = m_message ? colours.error : (focused ? colours.primary : colours.outline);
    if (!isEnabled())
        edge.setAlphaF(st.field.states.disabledOpacity);
    // A pen is centred on its path, so a stroke of 2 is drawn 1 inside the box edge. The thicker
    // focus outline thus grows inwards and is not covered or cut at the edge.
    const qreal half = stroke / 2.0;
    QPainterPath box;
    box.addRoundedRect(QRectF(boxRect()).adjusted(half, half, -half, -half), st.field.radius,
                       st.field.radius);
    painter.fillPath(box, colours.surface);
    painter.setPen(QPen(edge, stroke));
    painter.drawPath(box);
}

} // namespace kiveta
