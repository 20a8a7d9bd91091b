/*
 * Shows a rounded strip that is one button, with a smaller button placed inside its right end. New
 * content, a resize and a palette or font change lead to relayOut(), which moves the inner button
 * first and then fits the text line to the width that is left. Both buttons read their callback
 * from the stored content at the moment of the click, so setContent() swaps actions without
 * reconnecting anything.
 */
#include "app/ui/chat/views/pinned_bar.h"

#include "app/ui/chat/bubble/bubble_theme.h"
#include "app/ui/chat/views/views_style.h"
#include "app/ui/widgets/accessible_button.h"
#include "app/ui/widgets/click_on_enter.h"
#include "app/ui/widgets/icon_button.h"
#include "app/ui/widgets/line_icon.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace kiveta {

namespace {

constexpr const auto &st = style::kChatViews.pinnedBar;
constexpr const auto &states = style::kChatViews.states;

QAccessibleInterface *accessiblePinnedBar(const QString &key, QObject *object)
{
    // The cast below rests on this class name check; null leaves other objects to other factories.
    if (key != QLatin1String(PinnedBar::staticMetaObject.className()))
        return nullptr;
    return new AccessibleButton(static_cast<PinnedBar *>(object), QAccessible::Button);
}

} // namespace

PinnedBar::PinnedBar(QWidget *parent)
    : QAbstractButton(parent)
    , m_unpin(new IconButton(LineIcon::close, st.closeIcon, QStringLiteral("Открепить"), this))
{
    installAccessibleFactory(&accessiblePinnedBar);
    setAccessibleName(QStringLiteral("Закреплённое сообщение"));
    setCursor(Qt::PointingHandCursor);
    // A mouse click does not move focus here, so clicking alone brings up no focus outline.
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint when the pointer enters or leaves, which paintEvent() needs because it
    // reads underMouse().
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_unpin->setFixedSize(st.closeButton, st.closeButton);
    m_unpin->hide();
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_content.tap)
            m_content.tap();
    });
    connect(m_unpin, &QAbstractButton::clicked, this, [this] {
        if (m_content.unpin)
            m_content.unpin();
    });
}

void PinnedBar::setContent(PinnedBarContent content)
{
    // Stored before relayOut(), since textRect() looks at the unpin action to find where the text
    // ends.
    m_content = std::move(content);
    m_unpin->setVisible(bool(m_content.unpin));
    setAccessibleDescription(m_content.author + QStringLiteral(": ") + m_content.preview);
    relayOut();
}

IconButton *PinnedBar::unpinButton() const
{
    return m_content.unpin ? m_unpin : nullptr;
}

QSize PinnedBar::sizeHint() const
{
    return minimumSizeHint();
}

QSize PinnedBar::minimumSizeHint() const
{
    // There is no bottom margin: the height is 6 + 40 = 46.
    return QSize(st.marginLeft + st.height + st.marginRight, st.marginTop + st.height);
}

QRect PinnedBar::strip() const
{
    return QRect(st.marginLeft, st.marginTop, std::max(0, width() - st.marginLeft - st.marginRight),
                 st.height);
}

QRectF PinnedBar::textRect() const
{
    const QRect bar = strip();
    const int left = bar.left() + st.leadingGap + st.pinSize + st.pinGap;
    // QRect::right() is the last pixel inside, hence the + 1. At a width of 300 the text starts at
    // 44 and ends at 280 without the cross, or at 256 with it.
    const int right =
        m_content.unpin ? m_unpin->geometry().left() : bar.right() + 1 - st.trailingGap;
    return QRectF(left, bar.top(), std::max(0, right - left), bar.height());
}

void PinnedBar::relayOut()
{
    const QRect bar = strip();
    // Centres the cross in a square as tall as the strip at its right end, leaving (40 - 32) / 2 =
    // 4 pixels around it. This has to come before textRect(), which reads the cross's position.
    m_unpin->move(bar.right() + 1 - (bar.height() + st.closeButton) / 2,
                  bar.top() + (bar.height() - st.closeButton) / 2);
    const BubbleTheme theme = BubbleTheme::from(AppPalette::of(palette()), font());
    const QString lead = m_content.author + QStringLiteral(": ");
    QTextCharFormat leadFormat;
    leadFormat.setFontWeight(QFont::DemiBold);
    leadFormat.setForeground(theme.secondaryText);
    // One line: the preview ends in an ellipsis rather than wrap.
    m_text.set(lead + m_content.preview, theme.caption, st.lineHeight, 1,
               {{0, int(lead.size()), leadFormat}});
    m_text.layOut(textRect().width());
    update();
}

void PinnedBar::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    relayOut();
}

void PinnedBar::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // The line keeps the colours and font it was built with, so a repaint alone would show the old
    // ones.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        relayOut();
}

void PinnedBar::keyPressEvent(QKeyEvent *event)
{
    if (!clickOnEnter(*this, *event))
        QAbstractButton::keyPressEvent(event);
}

bool PinnedBar::hitButton(const QPoint &position) const
{
    // Keeps the margins around the strip from reacting to clicks, although they belong to the
    // widget.
    return strip().contains(position);
}

void PinnedBar::paintEvent(QPaintEvent *)
{
    const BubbleTheme theme = BubbleTheme::from(AppPalette::of(palette()), font());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect bar = strip();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(bar), st.radius, st.radius);
    QColor fill = theme.neutral.fill;
    // Pressed wins over hovered, as the pointer is usually over the strip in both cases.
    if (isDown())
        fill = fill.darker(states.pressedDarker);
    else if (underMouse())
        fill = fill.lighter(states.hoverLighter);
    painter.fillPath(shape, fill);
    if (hasFocus()) {
        painter.setPen(QPen(theme.accentColour, style::kChatViews.focusWidth));
        painter.drawPath(shape);
    }
    // Set after the focus outline is drawn; an earlier clip would cut off the outer half of its
    // stroke.
    painter.setClipPath(shape);
    const QRectF pin(bar.left() + st.leadingGap, bar.top() + (bar.height() - st.pinSize) / 2.0,
                     st.pinSize, st.pinSize);
    paintLineIcon(painter, LineIcon::pin, pin, theme.secondaryText);
    const QRectF text = textRect();
    // The returned height of the laid-out line is what centres it vertically in the strip.
    const qreal lineHeight = m_text.layOut(text.width());
    m_text.paint(painter, QPointF(text.left(), text.top() + (text.height() - lineHeight) / 2),
                 theme.mainText);
}

} // namespace kiveta
