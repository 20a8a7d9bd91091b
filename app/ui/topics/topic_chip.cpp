/*
 * Draws a chip that can be selected, and reports clicks and holds on it. setRow() and
 * setSelected() store what to show and refresh the accessible text, the size and the picture.
 * parts() works out fonts and widths from that state for both sizeHint() and paintEvent(), so what
 * is measured matches what is drawn. m_fill runs between 0 and 1 as the selection changes, and
 * paintEvent() takes the container's tint and the ink colour from its current value.
 */
#include "app/ui/topics/topic_chip.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/topics/press_and_hold.h"
#include "app/ui/topics/topic_text.h"
#include "app/ui/topics/topics_style.h"
#include "app/ui/widgets/emoji_text.h"
#include "app/ui/widgets/line_icon.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace kiveta {

namespace {

constexpr const auto &st = style::kTopics.chips;

// Blends each channel in a straight line, alpha included: t of 0 gives from and 1 gives to. A red
// of 0.2 going to 0.6 is 0.3 at t = 0.25.
QColor mixed(const QColor &from, const QColor &to, qreal t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

} // namespace

QString chipBadgeText(int count)
{
    return count < 100 ? QString::number(count) : QStringLiteral("99+");
}

// What the chip shows before its label, and the fonts it is drawn with.
struct TopicChip::Parts
{
    QString lead; // "#" or the emoji; empty for neither
    bool hash = false;
    bool lock = false;
    QFont leadFont;
    QFont labelFont;
    QFont badgeFont;
    // A width stays 0 when its part is absent; badgeWidth above 0 is the test for drawing a badge.
    qreal leadWidth = 0;
    qreal labelWidth = 0;
    qreal badgeWidth = 0;
    // The height of the content, without the chip's vertical padding.
    qreal height = 0;
};

TopicChip::TopicChip(QWidget *parent)
    : QAbstractButton(parent)
    , m_fill(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    m_fill->setDuration(st.animationMs);
    m_fill->setEasingCurve(QEasingCurve::InOutCubic);
    // Both ends are 0 so that the current value is already a number, that of an unselected chip,
    // before the first animation runs.
    m_fill->setStartValue(0.0);
    m_fill->setEndValue(0.0);
    connect(m_fill, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    auto *hold = new PressAndHold(this);
    connect(hold, &PressAndHold::held, this, &TopicChip::holdRequested);
    describe();
}

void TopicChip::setRow(const std::optional<TopicWithCounts> &row)
{
    // A new chip has no row, so a first call with none would look like no change. The empty text
    // lets that call through, and the object name and text get set.
    if (row == m_row && !text().isEmpty())
        return;
    m_row = row;
    setObjectName(row ? QStringLiteral("topic-") + row->topic.id : QStringLiteral("all"));
    setText(label());
    describe();
    updateGeometry();
    update();
}

void TopicChip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    describe();
    // Read before the ends are changed, so a reversal goes on from where the fill is: a chip
    // deselected at 0.4 runs from 0.4 to 0 and does not jump to 1 first.
    const qreal at = m_fill->currentValue().toReal();
    const qreal target = selected ? 1.0 : 0.0;
    m_fill->stop();
    // A chip that is not shown yet starts at rest.
    m_fill->setStartValue(isVisible() ? at : target);
    m_fill->setEndValue(target);
    if (isVisible())
        m_fill->start();
    // The label is heavier when selected, so the chip's width changes with the selection.
    updateGeometry();
    update();
}

QString TopicChip::label() const
{
    if (!m_row)
        return QStringLiteral("Всё");
    // An empty id is the general topic. It falls back to the fixed title only when it has none of
    // its own.
    if (m_row->topic.id.isEmpty() && m_row->topic.title.isEmpty())
        return generalTopic().title;
    return m_row->topic.title;
}

QString TopicChip::badgeText() const
{
    return m_row && m_row->unread > 0 ? chipBadgeText(m_row->unread) : QString();
}

// Puts into words what is otherwise shown by colour, icon and badge. The count is given in full: a
// closed topic with 100 unread reads "закрыт, непрочитанных: 100" while its badge shows "99+". It
// has to run after a change to the row or the selection, as both setters do.
void TopicChip::describe()
{
    setAccessibleName(label());
    QStringList notes;
    if (m_selected)
        notes << QStringLiteral("выбран");
    if (m_row && m_row->topic.closed)
        notes << QStringLiteral("закрыт");
    if (m_row && m_row->unread > 0)
        notes << QStringLiteral("непрочитанных: ") + QString::number(m_row->unread);
    setAccessibleDescription(notes.join(QStringLiteral(", ")));
}

TopicChip::Parts TopicChip::parts() const
{
    Parts p;
    // The general topic gets "#" even if its record carries an emoji.
    if (m_row && m_row->topic.id.isEmpty()) {
        p.lead = QStringLiteral("#");
        p.hash = true;
        p.leadFont = topicFont(font(), st.hashPixels, QFont::DemiBold);
    } else if (m_row && m_row->topic.emoji && !m_row->topic.emoji->isEmpty()) {
        p.lead = *m_row->topic.emoji;
        p.leadFont = topicFont(font(), st.emojiPixels, QFont::Normal);
        p.leadFont.setFamilies({kEmojiFontFamily});
    }
    p.lock = m_row && m_row->topic.closed;
    p.labelFont = topicFont(font(), st.labelPixels, m_selected ? QFont::DemiBold : QFont::Medium);
    p.badgeFont = topicFont(font(), st.badgePixels, QFont::DemiBold);
    if (!p.lead.isEmpty())
        p.leadWidth = QFontMetricsF(p.leadFont).horizontalAdvance(p.lead);
    // Measured as one line and capped, so a long title cannot stretch the chip beyond
    // labelMaxWidth plus its other parts.
    p.labelWidth = std::min<qreal>(
        st.labelMaxWidth, topicTextSize(label(), p.labelFont, st.labelMaxWidth, 1).size.width());
    const QString badge = badgeText();
    if (!badge.isEmpty()) {
        // The minimum keeps the pill of a single digit from becoming too narrow.
        p.badgeWidth =
            std::max<qreal>(st.badgeMinWidth, QFontMetricsF(p.badgeFont).horizontalAdvance(badge) +
                                                  2 * st.badgePaddingX);
    }
    // Counted even when there is no badge, so a chip does not change height when its first unread
    // message arrives.
    const qreal badgeHeight = st.badgePixels * st.badgeLineHeight + 2 * st.badgePaddingY;
    p.height = std::max<qreal>(QFontMetricsF(p.labelFont).height(), badgeHeight);
    return p;
}

QSize TopicChip::sizeHint() const
{
    // The sum below must add the same widths and gaps that paintEvent() steps over with x; a part
    // changed in one place has to be changed in the other.
    const Parts p = parts();
    qreal width = 2 * st.chipPaddingX + p.labelWidth;
    if (!p.lead.isEmpty())
        width += p.leadWidth + (p.hash ? st.hashGap : st.emojiGap);
    if (p.lock)
        width += st.lockIcon + st.lockGap;
    if (p.badgeWidth > 0)
        width += st.badgeGap + p.badgeWidth;
    // Rounded up, since a fraction cut off here would leave the content short of room.
    return QSize(int(std::ceil(width)), int(std::ceil(p.height + 2 * st.chipPaddingY)));
}

void TopicChip::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    const Parts p = parts();
    const qreal t = m_fill->currentValue().toReal();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());

    QColor container = colours.primary;
    // The tint is a percentage scaled by the animation: a tint of 20 halfway through gives an
    // alpha of 0.1, and at t = 0 the container is invisible.
    container.setAlphaF(st.containerTint / 100.0 * t);
    painter.setPen(Qt::NoPen);
    painter.setBrush(container);
    painter.drawRoundedRect(box, st.chipRadius, st.chipRadius);
    if (underMouse() || isDown()) {
        QColor hover = colours.text;
        hover.setAlphaF((isDown() ? st.pressedTint : st.hoverTint) / 100.0);
        painter.setBrush(hover);
        painter.drawRoundedRect(box, st.chipRadius, st.chipRadius);
    }
    if (hasFocus()) {
        // A pen is centred on its path, so the ring is moved in by half its width to stay inside
        // the widget, and the radius shrinks by the same amount.
        const qreal half = st.focusWidth / 2.0;
        painter.setPen(QPen(colours.primary, st.focusWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(half, half, -half, -half), st.chipRadius - half,
                                st.chipRadius - half);
    }

    const QColor ink = mixed(colours.secondaryText, colours.primary, t);
    const qreal centreY = box.center().y();
    // x is the left edge of the next part; each part that is present moves it on by its width and
    // gap.
    qreal x = st.chipPaddingX;
    if (!p.lead.isEmpty()) {
        // The "#" follows the selection colour at its own opacity, while an emoji is drawn with
        // the plain text colour.
        QColor leadInk = p.hash ? ink : colours.text;
        if (p.hash)
            leadInk.setAlphaF(st.hashOpacity);
        painter.setFont(p.leadFont);
        painter.setPen(leadInk);
        const qreal h = QFontMetricsF(p.leadFont).height();
        painter.drawText(QRectF(x, centreY - h / 2, p.leadWidth, h), Qt::AlignCenter, p.lead);
        x += p.leadWidth + (p.hash ? st.hashGap : st.emojiGap);
    }
    if (p.lock) {
        paintLineIcon(painter, LineIcon::lock,
                      QRectF(x, centreY - st.lockIcon / 2.0, st.lockIcon, st.lockIcon), ink);
        x += st.lockIcon + st.lockGap;
    }
    const qreal labelHeight = QFontMetricsF(p.labelFont).height();
    // The extra pixel gives the label room against rounding. It is not added to x, so the badge
    // stays where sizeHint() reckoned it.
    paintTopicText(painter, label(), p.labelFont, ink,
                   QRectF(x, centreY - labelHeight / 2, p.labelWidth + 1, labelHeight), 1);
    x += p.labelWidth;
    if (p.badgeWidth > 0) {
        x += st.badgeGap;
        const qreal h = st.badgePixels * st.badgeLineHeight + 2 * st.badgePaddingY;
        const QRectF pill(x, centreY - h / 2, p.badgeWidth, h);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.primary);
        painter.drawRoundedRect(pill, st.badgeRadius, st.badgeRadius);
        painter.setFont(p.badgeFont);
        painter.setPen(colours.onPrimary);
        painter.drawText(pill, Qt::AlignCenter, badgeText());
    }
}

// Return and Enter click the chip here; other keys, Space among them, go to the base class.
void TopicChip::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        click();
        event->accept();
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

void TopicChip::contextMenuEvent(QContextMenuEvent *event)
{
    emit holdRequested();
    event->accept();
}

} // namespace kiveta
