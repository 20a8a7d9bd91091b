/*
 * Sizes and paints the rows of the topic list from one set of measurements. layOut() turns an
 * item, a base font and a row width into fonts, text extents and a height. sizeHint() hands that
 * height to the view, and paint() later runs layOut() again and arranges the parts around the
 * row's vertical centre. Nothing is kept between the two calls, so they agree only while both get
 * the same font and width. The closed topics' header takes a shorter path, with a fixed height and
 * paintGroup() for its drawing.
 */
#include "app/ui/topics/topic_row_delegate.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/topics/topic_list_model.h"
#include "app/ui/topics/topic_text.h"
#include "app/ui/topics/topics_style.h"
#include "app/ui/widgets/emoji_text.h"
#include "app/ui/widgets/line_icon.h"

#include <QAbstractItemView>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kiveta {

namespace {

constexpr const auto &st = style::kTopics.list;

QColor withAlpha(QColor colour, int percent)
{
    // Scales the alpha the colour already has instead of replacing it: 5 per cent of an opaque
    // colour gives 0.05, of a half-transparent one 0.025.
    colour.setAlphaF(colour.alphaF() * percent / 100.0);
    return colour;
}

QFont pointFont(const QFont &base, int pointSize, QFont::Weight weight)
{
    QFont font = base;
    font.setPointSize(pointSize);
    font.setWeight(weight);
    return font;
}

QString badgeText(const TopicListItem &item)
{
    // Both the measuring and the drawing of the badge take their text from here, so the pill fits
    // its number. Large counts are written in full and widen it.
    return QString::number(item.unread);
}

} // namespace

// Where a row's parts go, from its top left.
struct TopicRowDelegate::Layout
{
    QFont titleFont;
    QFont subtitleFont;
    QFont timeFont;
    QFont badgeFont;
    qreal textLeft = 0;
    qreal textWidth = 0;
    // The column at the right edge: the chevron, or the wider of time and badge. Zero means there
    // is no column, and then no gap is kept for it either.
    qreal trailingWidth = 0;
    qreal badgeWidth = 0;
    TopicTextBox title;
    TopicTextBox subtitle;
    qreal height = 0;
};

// The view becomes the delegate's parent and so deletes it. The model is only pointed to and has
// to stay alive as long as rows are measured or painted.
TopicRowDelegate::TopicRowDelegate(const TopicListModel *model, QAbstractItemView *view)
    : QStyledItemDelegate(view)
    , m_model(model)
    , m_view(view)
{}

TopicRowDelegate::Layout TopicRowDelegate::layOut(const TopicListItem &item, const QFont &base,
                                                  int width) const
{
    Layout l;
    l.titleFont = pointFont(base, style::kBase.text.body + 1, QFont::DemiBold);
    l.subtitleFont = pointFont(base, style::kBase.text.body, QFont::Normal);
    l.timeFont = pointFont(base, style::kBase.text.small, QFont::Normal);
    l.badgeFont = topicFont(base, st.badgePixels, QFont::Bold);
    // For the header only the fonts and the height are filled in. The text fields stay zero, which
    // is why paint() branches off before it calls layOut().
    if (item.kind == TopicListItem::Kind::closedGroup) {
        l.height = st.groupHeight;
        return l;
    }
    if (item.kind == TopicListItem::Kind::all) {
        l.trailingWidth = st.chevron;
    } else {
        if (!item.time.isEmpty())
            l.trailingWidth = QFontMetricsF(l.timeFont).horizontalAdvance(item.time);
        if (item.unread > 0) {
            // A number 7 wide needs 7 + 2 * 6 = 19 and is raised to the minimum of 20; one 21 wide
            // gets 33.
            l.badgeWidth = std::max<qreal>(
                st.badgeMinWidth, QFontMetricsF(l.badgeFont).horizontalAdvance(badgeText(item)) +
                                      2 * st.badgePaddingX);
            // Time and badge are stacked, not side by side, so the column is as wide as the wider
            // one.
            l.trailingWidth = std::max(l.trailingWidth, l.badgeWidth);
        }
    }
    l.textLeft = st.paddingX + st.leading + st.leadingGap;
    const qreal right =
        width - st.paddingX - (l.trailingWidth > 0 ? l.trailingWidth + st.trailingGap : 0);
    // In a very narrow list the columns can use up the whole width; the floor of 1 keeps the text
    // layout from getting a zero or negative one.
    l.textWidth = std::max<qreal>(1, right - l.textLeft);
    // The lock follows the end of the title's last line, which is unknown before wrapping, so its
    // room is taken off every title line.
    const qreal titleRoom = l.textWidth - (item.topic.closed ? st.lockGap + st.lockIcon : 0);
    l.title = topicTextSize(item.title, l.titleFont, std::max<qreal>(1, titleRoom), st.titleLines);
    l.subtitle = topicTextSize(item.subtitle, l.subtitleFont, l.textWidth, st.subtitleLines);
    const qreal texts = l.title.size.height() + st.lineGap + l.subtitle.size.height();
    // The circle sets the least height: texts 37 high still give 40 + 2 * 10 = 60. Rounding up
    // matters because sizeHint() cuts to an int: 52.4 of text gives 72.4, hence 73, and the last
    // line keeps its full height.
    l.height = std::ceil(std::max<qreal>(st.leading, texts) + 2 * st.paddingY) +
               (item.kind == TopicListItem::Kind::all ? st.divider : 0);
    return l;
}

QSize TopicRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The texts wrap at this width, so a height measured before the viewport was resized no longer
    // holds afterwards.
    const int width = m_view->viewport()->width();
    // Only the row number of the index is used, so it must be an index of m_model itself; a row of
    // a sorting or filtering proxy could fetch a different item.
    const Layout l = layOut(m_model->itemAt(index.row()), option.font, width);
    return QSize(width, int(l.height));
}

void TopicRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const TopicListItem &item = m_model->itemAt(index.row());
    const AppPalette colours = AppPalette::of(option.palette);
    const QRect rect = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    // The base class's paint() is not called, so background, hover and focus all have to be drawn
    // here. The order counts: the translucent hover tint needs the window colour beneath it, and
    // the focus ring comes last to lie over the contents.
    painter->fillRect(rect, colours.window);
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(rect, withAlpha(colours.text, st.hoverTint));

    if (item.kind == TopicListItem::Kind::closedGroup) {
        paintGroup(*painter, option, rect, item);
    } else {
        const Layout l = layOut(item, option.font, rect.width());
        // The divider's strip is left out, so the contents are centred in the space above the
        // line.
        const qreal bodyHeight =
            rect.height() - (item.kind == TopicListItem::Kind::all ? st.divider : 0);
        const qreal centreY = rect.top() + bodyHeight / 2.0;

        const QRectF circle(rect.left() + st.paddingX, centreY - st.leading / 2.0, st.leading,
                            st.leading);
        painter->setPen(Qt::NoPen);
        painter->setBrush(item.kind == TopicListItem::Kind::all
                              ? withAlpha(colours.primary, st.allTint)
                              : colours.container);
        painter->drawEllipse(circle);
        if (item.kind == TopicListItem::Kind::all) {
            const qreal icon = st.allIcon;
            paintLineIcon(*painter, LineIcon::agenda,
                          QRectF(circle.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
                          colours.primary);
        } else {
            const bool hash = item.icon == QStringLiteral("#");
            QFont iconFont =
                topicFont(option.font, st.leadingPixels, hash ? QFont::DemiBold : QFont::Normal);
            // This replaces the family list taken from the view's font, so the emoji font is the
            // first choice for the glyph.
            if (!hash)
                iconFont.setFamilies({kEmojiFontFamily});
            painter->setFont(iconFont);
            painter->setPen(hash ? colours.secondaryText : colours.text);
            painter->drawText(circle, Qt::AlignCenter, item.icon);
        }

        const qreal texts = l.title.size.height() + st.lineGap + l.subtitle.size.height();
        const qreal top = centreY - texts / 2;
        const qreal left = rect.left() + l.textLeft;
        // This and the sum of text heights above repeat the formulas in layOut(). Change them
        // together, or the title wraps differently from how it was measured and the row's height
        // no longer fits.
        const qreal titleRoom = l.textWidth - (item.topic.closed ? st.lockGap + st.lockIcon : 0);
        const TopicTextBox title =
            paintTopicText(*painter, item.title, l.titleFont, colours.text,
                           QRectF(left, top, titleRoom, l.title.size.height()), st.titleLines);
        if (item.topic.closed) {
            const qreal x = left + std::min(title.lastLineWidth, titleRoom) + st.lockGap;
            const qreal y = top + title.lastLineTop + (title.lastLineHeight - st.lockIcon) / 2;
            paintLineIcon(*painter, LineIcon::lock, QRectF(x, y, st.lockIcon, st.lockIcon),
                          colours.secondaryText);
        }
        paintTopicText(*painter, item.subtitle, l.subtitleFont, colours.secondaryText,
                       QRectF(left, top + l.title.size.height() + st.lineGap, l.textWidth,
                              l.subtitle.size.height()),
                       st.subtitleLines);

        // QRect::right() is the last pixel inside, not the edge: a row 360 wide at 0 gives 359, so
        // adding 1 and taking off the padding gives 344.
        const qreal right = rect.right() + 1 - st.paddingX;
        if (item.kind == TopicListItem::Kind::all) {
            paintLineIcon(
                *painter, LineIcon::chevronRight,
                QRectF(right - st.chevron, centreY - st.chevron / 2.0, st.chevron, st.chevron),
                colours.secondaryText);
            painter->fillRect(
                QRectF(rect.left(), rect.bottom() + 1 - st.divider, rect.width(), st.divider),
                withAlpha(colours.outline, st.dividerTint));
        } else {
            const qreal timeHeight = item.time.isEmpty() ? 0 : QFontMetricsF(l.timeFont).height();
            const qreal badgeHeight = item.unread > 0 ? st.badgeHeight : 0;
            const qreal gap = timeHeight > 0 && badgeHeight > 0 ? st.timeBadgeGap : 0;
            // A missing time or badge counts as zero height and drops the gap, so whatever is left
            // is centred alone: a badge by itself starts 10 above the centre.
            qreal y = centreY - (timeHeight + gap + badgeHeight) / 2;
            if (timeHeight > 0) {
                painter->setFont(l.timeFont);
                painter->setPen(colours.secondaryText);
                painter->drawText(QRectF(right - l.trailingWidth, y, l.trailingWidth, timeHeight),
                                  Qt::AlignRight | Qt::AlignVCenter, item.time);
                y += timeHeight + gap;
            }
            if (badgeHeight > 0) {
                const QRectF pill(right - l.badgeWidth, y, l.badgeWidth, st.badgeHeight);
                painter->setPen(Qt::NoPen);
                painter->setBrush(colours.primary);
                painter->drawRoundedRect(pill, st.badgeHeight / 2.0, st.badgeHeight / 2.0);
                painter->setFont(l.badgeFont);
                painter->setPen(colours.onPrimary);
                painter->drawText(pill, Qt::AlignCenter, badgeText(item));
            }
        }
    }

    if (option.state & QStyle::State_HasFocus) {
        // A pen draws half its width on either side of the path. Moving the path in by that half
        // plus 1 keeps the whole ring inside the row, where the next row's background cannot cover
        // it.
        const qreal half = st.focusWidth / 2.0;
        painter->setPen(QPen(colours.primary, st.focusWidth));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(rect).adjusted(half + 1, half + 1, -half - 1, -half - 1),
                                 st.focusRadius, st.focusRadius);
    }
    painter->restore();
}

void TopicRowDelegate::paintGroup(QPainter &painter, const QStyleOptionViewItem &option,
                                  const QRect &rect, const TopicListItem &item) const
{
    const AppPalette colours = AppPalette::of(option.palette);
    const qreal centreY = rect.top() + rect.height() / 2.0;
    // The arrow is centred in the column the other rows use for their circle: 16 + (40 - 20) / 2 =
    // 26 from the left.
    const QRectF arrow(rect.left() + st.paddingX + (st.leading - st.arrow) / 2.0,
                       centreY - st.arrow / 2.0, st.arrow, st.arrow);
    painter.save();
    // Rotation turns about the painter's origin, so the origin is moved to the arrow's centre and
    // the arrow is drawn around zero. The restore() below keeps the turn away from the title.
    painter.translate(arrow.center());
    // Open, the arrow points down.
    painter.rotate(item.groupOpen ? 90 : 0);
    paintLineIcon(painter, LineIcon::chevronRight, arrow.translated(-arrow.center()),
                  colours.secondaryText);
    painter.restore();
    const QFont font = pointFont(option.font, style::kBase.text.body, QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(colours.secondaryText);
    // The same sum as textLeft in layOut(), so the header's title lines up with the topics'
    // titles.
    const qreal left = rect.left() + st.paddingX + st.leading + st.leadingGap;
    painter.drawText(QRectF(left, rect.top(), rect.right() - left, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, item.title);
}

} // namespace kiveta
