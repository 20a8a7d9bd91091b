/*
 * Puts the text field and the action button in one row, paints the box behind the field and
 * connects both to the chat screen's state. Enter in the field and a click that sends or saves end
 * in the same send(). Changes of the state come back through follow(), which picks the button's
 * mode from the sending flag, the edit target and the text.
 */
#include "app/ui/chat/composer/composer_row.h"

#include "app/core/guarded_task.h"
#include "app/ui/chat/composer/composer_field.h"
#include "app/ui/chat/screen/chat_screen_style.h"
#include "app/ui/chat/state/chat_screen_state.h"

#include "app/ui/chat/composer/composer_style.h"
#include "app/ui/style/app_palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace kiveta {

namespace {

constexpr const auto &st = style::kChatScreen.composer;
constexpr const auto &fieldStyle = style::kComposerField;

} // namespace

// The order of the tests is the priority: a running send hides everything else, and an edit offers
// save even when the field is empty, as with (false, true, false).
ComposerActionButton::Mode composerActionMode(bool sending, bool editing, bool hasText)
{
    using Mode = ComposerActionButton::Mode;
    if (sending)
        return Mode::busy;
    if (editing)
        return Mode::save;
    if (hasText)
        return Mode::send;
    return Mode::add;
}

ComposerRow::ComposerRow(ChatScreenState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    ComposerFieldActions actions;
    actions.send = [this] { send(); };
    actions.editLastOwn = [this] { return m_state.editLastOwnMessage(); };
    actions.cancelReplyOrEdit = [this] { return m_state.cancelReplyOrEdit(); };
    m_field = new ComposerField(&m_state.composer(), std::move(actions), this);
    m_button = new ComposerActionButton(this);
    // The row paints the field's filled box, so the field itself stays clear.
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->viewport()->setAutoFillBackground(false);
    QPalette clear = m_field->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(clear);
    // The row draws the focus outline, but a change of the child's focus does not by itself
    // repaint the row, so the filter asks for that.
    m_field->installEventFilter(this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(st.paddingX, st.paddingY, st.paddingX, st.paddingY);
    row->setSpacing(st.buttonGap);
    row->addWidget(m_field, 1);
    // The field grows with its lines; the button stays level with its bottom edge.
    row->addWidget(m_button, 0, Qt::AlignBottom);

    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (m_button->mode() == ComposerActionButton::Mode::add)
            emit attachmentMenuRequested();
        else
            send();
    });
    connect(m_button, &ComposerActionButton::attachmentMenuRequested, this,
            &ComposerRow::attachmentMenuRequested);
    connect(&m_state, &ChatScreenState::changed, this, &ComposerRow::follow);
    follow();
}

bool ComposerRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void ComposerRow::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = m_field->hasFocus();
    const int stroke = focused ? 2 * st.outlineWidth : st.outlineWidth;
    // The pen spreads half its width to each side of the path. With a stroke of 2 the box is inset
    // by 1, so the outline stays inside the field's geometry.
    const qreal half = stroke / 2.0;
    QPainterPath box;
    box.addRoundedRect(QRectF(m_field->geometry()).adjusted(half, half, -half, -half),
                       fieldStyle.radius, fieldStyle.radius);
    painter.fillPath(box, colours.container);
    painter.setPen(QPen(focused ? colours.primary : colours.outline, stroke));
    painter.drawPath(box);
}

void ComposerRow::send()
{
    spawnGuarded(m_state.sendComposer(), CrashSource::action);
    // The button sends too; typing goes on in the field.
    m_field->setFocus();
}

void ComposerRow::follow()
{
    // Spaces and line breaks alone count as no text, so they do not make the button offer send.
    const bool hasText = !m_state.composer().text().trimmed().isEmpty();
    m_button->setMode(
        composerActionMode(m_state.sending(), m_state.editTarget().has_value(), hasText));
}

} // namespace kiveta
