/*
 * Paints the rows of the chat list and sets their heights, including the animated folding of
 * islands. Model signals lead to seeIslands(), which remembers each island's folded state and runs
 * one animation per island key. openness() turns that into a share from 0 to 1, which drives the
 * arrow's angle, the row heights and the clipping alike, so they stay in step. On each frame the
 * header is announced through rowChanged() and the island's chats through sizeHintChanged(). When
 * a fold has run to its end the model is told by finishFolding(), which goes with the
 * constructor's request to keep folding rows.
 */
#include "app/ui/home/chat_row_delegate.h"

#include "app/chats/group_queries.h"
#include "app/ui/home/chat_list_model.h"
#include "app/ui/home/home_style.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/avatar/avatar_cache.h"
#include "app/ui/widgets/avatar/avatar_look.h"
#include "app/ui/widgets/emoji_text.h"
#include "app/ui/widgets/line_icon.h"

#include <QPainter>
#include <QTextLayout>
#include <QVariantAnimation>

#include <cmath>

namespace kiveta {

namespace {

constexpr const auto &st = style::kHome.chatList;
const QColor kLivePlaceColour{229, 57, 53};

QColor withAlpha(QColor colour, int percent)
{
    // Scales the alpha the colour already has: 45 percent of an opaque colour gives 0.45, of a
    // half transparent one 0.225.
    colour.setAlphaF(colour.alphaF() * percent / 100.0);
    return colour;
}

// The colour of top painted over the opaque or translucent bottom.
QColor over(const QColor &top, const QColor &bottom)
{
    const qreal a = top.alphaF() + bottom.alphaF() * (1 - top.alphaF());
    // Two fully transparent colours would otherwise lead to a division by zero in mix.
    if (a <= 0)
        return Qt::transparent;
    const auto mix = [&](qreal t, qreal b) {
        // Channels are weighted by alpha and divided by the total again, because QColor holds them
        // without alpha multiplied in. A 5 percent tint over a fully transparent bottom thus keeps
        // its own colour at alpha 0.05.
        return (t * top.alphaF() + b * bottom.alphaF() * (1 - top.alphaF())) / a;
    };
    return QColor::fromRgbF(float(mix(top.redF(), bottom.redF())),
                            float(mix(top.greenF(), bottom.greenF())),
                            float(mix(top.blueF(), bottom.blueF())), float(a));
}

QFont fontOf(const QFont &base, int pointSize, QFont::Weight weight)
{
    QFont font = base;
    font.setPointSize(pointSize);
    font.setWeight(weight);
    return font;
}

// One run of text in its own colour and weight, for a line made of several.
struct Span
{
    QString text;
    QColor colour;
    QFont::Weight weight;
};

// Lays the spans out in the box over at most maxLines lines, the last one cut with an ellipsis
// when the text goes on; emoji get the colour font. Returns the width of the widest line.
qreal drawSpans(QPainter &painter, const QList<Span> &spans, const QFont &font, const QRectF &box,
                int maxLines)
{
    // The spans are joined into one string so that wrapping and cutting treat them as one text;
    // the ranges remember where each colour and weight applies.
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const Span &span : spans) {
        QTextLayout::FormatRange range;
        range.start = int(text.size());
        range.length = int(span.text.size());
        range.format.setForeground(span.colour);
        range.format.setFontWeight(span.weight);
        formats.append(range);
        text += span.text;
    }
    // QTextLayout breaks lines at the separator character, not at a newline. One character
    // replaces one, so the ranges collected above still fit.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // Lays out the given string and returns whether it fails to fit. It runs a second time for the
    // shortened text.
    const auto layOut = [&](const QString &shown, QTextLayout &layout) {
        layout.setText(shown);
        layout.setFont(font);
        QList<QTextLayout::FormatRange> all = formats;
        // Looked up in the string being laid out, since a shortened text can contain fewer emoji.
        // These ranges set just the font family, so the colour of the span around them stays.
        for (const TextRun &run : emojiRuns(shown)) {
            QTextLayout::FormatRange range;
            range.start = int(run.start);
            range.length = int(run.length);
            range.format.setFontFamilies({kEmojiFontFamily});
            all.append(range);
        }
        layout.setFormats(all);
        QTextOption option;
        option.setWrapMode(maxLines > 1 ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                        : QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal y = 0;
        int lines = 0;
        bool more = false;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The extra line serves as proof that text remains. It is left without a width or
            // position, but the layout still counts it.
            if (lines == maxLines) {
                more = true;
                break;
            }
            line.setLineWidth(box.width());
            line.setPosition(QPointF(0, y));
            y += line.height();
            ++lines;
        }
        layout.endLayout();
        // Without wrapping, a long single line never produces a second one, so its natural width
        // has to be compared with the box as well.
        return more || (maxLines == 1 && layout.lineCount() > 0 &&
                        layout.lineAt(0).naturalTextWidth() > box.width());
    };

    QTextLayout layout;
    if (layOut(text, layout)) {
        // Keep the lines before the last whole and cut the rest into the last one.
        const QTextLine last = layout.lineAt(std::min(layout.lineCount(), maxLines) - 1);
        // With two lines of which the second starts at character 30, the first 30 characters stay
        // as they are and everything after them is squeezed into one elided line.
        const QString head = text.left(last.textStart());
        const QFontMetricsF metrics(font);
        // simplified() turns line breaks in the rest into spaces, so that they cannot open further
        // lines. Half an ellipsis of width is kept spare.
        const QString tail =
            metrics.elidedText(text.mid(last.textStart()).simplified(), Qt::ElideRight,
                               box.width() - metrics.horizontalAdvance(QChar(0x2026)) * 0.5);
        QTextLayout cut;
        layOut(head + tail, cut);
        cut.draw(&painter, box.topLeft());
        qreal widest = 0;
        // The width actually drawn after cutting; callers place the mute mark or the chat count
        // right behind it.
        for (int i = 0; i < cut.lineCount(); ++i)
            widest = std::max(widest, cut.lineAt(i).naturalTextWidth());
        return widest;
    }
    layout.draw(&painter, box.topLeft());
    qreal widest = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
    return widest;
}

// The pill with the count, right-aligned at right and centred on centreY; returns its width.
qreal paintBadge(QPainter &painter, const QFont &base, qint64 count, bool muted,
                 const AppPalette &colours, qreal right, qreal centreY)
{
    QFont font = base;
    font.setPixelSize(st.badgePixelSize);
    font.setWeight(QFont::Bold);
    const QString text = QString::number(count);
    const QFontMetricsF metrics(font);
    // Short counts share the minimum width; longer ones widen the pill by their digits plus the
    // padding on both sides.
    const qreal width =
        std::max<qreal>(st.badgeMinWidth, metrics.horizontalAdvance(text) + 2 * st.badgePaddingX);
    // Anchored at its right edge, so a wider pill grows to the left, and the caller subtracts the
    // returned width from the room for text.
    const QRectF pill(right - width, centreY - st.badgeHeight / 2.0, width, st.badgeHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(muted ? withAlpha(colours.secondaryText, 45) : colours.primary);
    painter.drawRoundedRect(pill, st.badgeHeight / 2.0, st.badgeHeight / 2.0);
    painter.setFont(font);
    painter.setPen(muted ? colours.text : colours.onPrimary);
    painter.drawText(pill, Qt::AlignCenter, text);
    return width;
}

qreal devicePixels(const QPainter &painter, qreal logical)
{
    const QTransform toDevice = painter.deviceTransform();
    // The scale is taken from the painter's transform, where hypot also holds under rotation, and
    // from the device's ratio. The larger one counts; multiplying them could apply the same
    // scaling twice.
    const qreal ratio =
        std::max(std::hypot(toDevice.m11(), toDevice.m12()), painter.device()->devicePixelRatioF());
    // The slack of 0.01 keeps rounding noise from adding a pixel: 48 at 1.5 is 72 even if it
    // computes as 72.000001, while 45 at 1.25 is 56.25 and becomes 57.
    return std::ceil(logical * ratio - 0.01);
}

void paintEmoji(QPainter &painter, const QFont &base, const QString &emoji, const QRectF &box,
                int pixelSize)
{
    QFont font = base;
    font.setFamilies({kEmojiFontFamily});
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.drawText(box, Qt::AlignCenter, emoji);
}

} // namespace

ChatRowDelegate::ChatRowDelegate(ChatListModel *model, AvatarCache *avatars,
                                 QString ownDeviceId, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_avatars(avatars)
    , m_ownDeviceId(std::move(ownDeviceId))
{
    // The chats must stay in the model while their island closes, or there would be no rows left
    // to shrink.
    model->setKeepFoldingRows(true);
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { seeIslands(first, last, false); });
    // Only a change to an existing row can start a turn; inserted rows are recorded without one.
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &top, const QModelIndex &bottom) {
                seeIslands(top.row(), bottom.row(), true);
            });
    // Rows that were in the model before the connections were made are recorded here. For an empty
    // model last is -1 and the loop does not run.
    seeIslands(0, int(model->rowCount()) - 1, false);
}

void ChatRowDelegate::seeIslands(int first, int last, bool animate)
{
    for (int i = first; i <= last; ++i) {
        const ChatListRow &row = m_model->rowAt(i);
        if (row.kind != ChatListRow::Kind::island)
            continue;
        const bool folded = row.island.collapsed;
        const auto seen = m_folded.constFind(row.key);
        // Has to be worked out before the insert below overwrites the remembered state. A key seen
        // for the first time does not count as changed.
        const bool changed = seen != m_folded.cend() && *seen != folded;
        m_folded.insert(row.key, folded);
        // Any turn left from an earlier stay of this key is dropped, so it cannot override the new
        // state in openness(). For a key without one, take() returns null, which delete accepts.
        if (!animate) {
            // A header that comes in shows at rest.
            delete m_turns.take(row.key);
            continue;
        }
        // Data changes for other reasons, such as a new unread count, leave a running turn alone.
        if (!changed)
            continue;
        QVariantAnimation *turn = m_turns.value(row.key);
        // Reversing in mid-turn goes on from where the arrow stands: an island folding from 1 that
        // is reopened at 0.4 runs from 0.4 to 1. Otherwise the turn starts at the end opposite its
        // target. The value is read before the stop below.
        const qreal from = turn && turn->state() == QAbstractAnimation::Running
                               ? turn->currentValue().toReal()
                               : (folded ? 1.0 : 0.0);
        if (!turn) {
            turn = new QVariantAnimation(this);
            turn->setDuration(st.arrowTurnMs);
            QEasingCurve curve(QEasingCurve::BezierSpline);
            // A fast start that slows down towards the end. The segment has to finish at (1, 1),
            // the end of the curve.
            curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1, 1));
            turn->setEasingCurve(curve);
            // Copied for the lambdas, because the row reference is not certain to be valid when
            // they run.
            const QString key = row.key;
            connect(turn, &QVariantAnimation::valueChanged, this, [this, key] {
                emit rowChanged(key);
                islandMoved(key);
            });
            connect(turn, &QVariantAnimation::finished, this, [this, key] {
                // Reaching the end after an unfold needs nothing from the model. stop() does not
                // emit finished, so an interrupted fold does not get here.
                if (m_folded.value(key))
                    m_model->finishFolding(key);
            });
            m_turns.insert(row.key, turn);
        }
        // start() returns at once on a running animation, so a reversal needs the stop first.
        turn->stop();
        turn->setStartValue(from);
        turn->setEndValue(folded ? 0.0 : 1.0);
        turn->start();
    }
}

qreal ChatRowDelegate::arrowTurn(const ChatListRow &row) const
{
    return openness(row.key);
}

qreal ChatRowDelegate::openness(const QString &islandKey) const
{
    // Every fold since the header came in ran through its animation, so a finished one rests on
    // the header's state; before its first frame it holds where the turn starts.
    if (const QVariantAnimation *turn = m_turns.value(islandKey))
        return turn->currentValue().toReal();
    // A key that was not recorded counts as open, which gives its rows full height.
    return m_folded.value(islandKey, false) ? 0.0 : 1.0;
}

void ChatRowDelegate::islandMoved(const QString &key)
{
    // The island may have left the list while its turn was still running.
    const int header = m_model->rowOfKey(key);
    if (header < 0)
        return;
    // Relies on an island's chats following its header without a gap; the loop ends at the first
    // row with another island key.
    for (int i = header + 1; i < m_model->rowCount() && m_model->rowAt(i).islandKey == key; ++i)
        emit sizeHintChanged(m_model->index(i));
}

int ChatRowDelegate::rowHeight(int index) const
{
    const ChatListRow &row = m_model->rowAt(index);
    if (row.kind == ChatListRow::Kind::island)
        return st.headerHeight;
    if (row.islandKey.isEmpty())
        return st.rowHeight;
    const qreal open = openness(row.islandKey);
    // The usual case, which saves looking for the island's edges.
    if (open >= 1)
        return st.rowHeight;
    // The island's body is a box of its chats cut to the open share of its height from the top.
    int first = index;
    // Finds the first and the end row of the island by walking out from this one while the key
    // stays the same.
    while (first > 0 && m_model->rowAt(first - 1).islandKey == row.islandKey)
        --first;
    int end = index + 1;
    while (end < m_model->rowCount() && m_model->rowAt(end).islandKey == row.islandKey)
        ++end;
    // With four rows of 70 and 0.6 open, 168 are shown: the first two rows keep 70, the third has
    // 140 above it and gets 28, and the fourth is clamped from -42 to 0.
    const qreal shown = open * (end - first) * st.rowHeight;
    const qreal above = (index - first) * st.rowHeight;
    return int(std::lround(std::clamp<qreal>(shown - above, 0, st.rowHeight)));
}

QSize ChatRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int height = rowHeight(index.row());
    // The space below the list belongs to the last row, so paint() has to take it off again.
    const bool last = index.row() == m_model->rowCount() - 1;
    return QSize(option.rect.width(), height + (last ? st.bottomPadding : 0));
}

void ChatRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    const ChatListRow &row = m_model->rowAt(index.row());
    const AppPalette colours = AppPalette::of(option.palette);
    QRect rect = option.rect;
    // The bottom padding is filled with the window colour but stays out of the row's own layout,
    // tint and focus frame.
    if (index.row() == m_model->rowCount() - 1)
        rect.setBottom(rect.bottom() - st.bottomPadding);

    painter->save();
    const int shown = rowHeight(index.row());
    if (row.kind == ChatListRow::Kind::chat && shown < st.rowHeight) {
        // A row of a folding island: drawn whole, showing its top part.
        painter->setClipRect(QRect(option.rect.topLeft(), QSize(option.rect.width(), shown)));
        // The content is laid out for the full height and clipped; using the shrinking height
        // would move avatar and text on every frame.
        rect.setHeight(st.rowHeight);
    }
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    // Covers the bottom padding as well as a row laid out taller than the space it has.
    painter->fillRect(option.rect.united(rect), colours.window);
    if (row.kind == ChatListRow::Kind::island)
        paintIsland(*painter, option, rect, row);
    else
        paintChat(*painter, option, rect, row);
    // Drawn over the row's background, at its top edge. The first row has no row above it to be
    // divided from.
    if (index.row() > 0) {
        painter->fillRect(QRectF(rect.left(), rect.top(), rect.width(), st.divider),
                          withAlpha(colours.outline, 45));
    }
    if (option.state & QStyle::State_HasFocus) {
        const qreal half = st.focusWidth / 2.0;
        painter->setPen(QPen(colours.primary, st.focusWidth));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(rect).adjusted(half + 1, half + 1, -half - 1, -half - 1), 6,
                                 6);
    }
    painter->restore();
}

void ChatRowDelegate::paintChatAvatar(QPainter &painter, const QStyleOptionViewItem &option,
                                      const QRectF &box, const ChatListRow &row,
                                      const QColor &background) const
{
    const AppPalette colours = AppPalette::of(option.palette);
    // The cross takes the place of the avatar, and the early return leaves out the place and kind
    // badges too.
    if (row.peerGone) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.errorContainer);
        painter.drawEllipse(box);
        const QRectF icon(box.center() - QPointF(box.width() / 4, box.height() / 4),
                          box.size() / 2);
        paintLineIcon(painter, LineIcon::close, icon, colours.onErrorContainer);
        return;
    }
    paintBaseAvatar(painter, option, box, row);
    // A direct chat has no kind badge, so without a live place the avatar is complete.
    if (row.chat.isDirect && !row.livePlace)
        return;
    painter.setPen(Qt::NoPen);
    if (row.livePlace) {
        const qreal side = st.placeIconSize + 2 * st.placePadding;
        const QRectF circle(box.right() + st.placeOverhang - side, box.top() - st.placeOverhang,
                            side, side);
        painter.setBrush(colours.surface);
        painter.drawEllipse(circle);
        paintLineIcon(
            painter, LineIcon::place,
            circle.adjusted(st.placePadding, st.placePadding, -st.placePadding, -st.placePadding),
            kLivePlaceColour);
    }
    if (!row.chat.isDirect) {
        const qreal inner = st.kindIconSize + 2 * st.kindPadding;
        const qreal outer = inner + 2 * st.kindRing;
        // The ring in the row's background colour separates the badge from the avatar. That is why
        // the caller passes the final mixed colour: a plain window colour would show as a halo on
        // a selected row.
        const QRectF ring(box.right() + st.kindOverhang - outer,
                          box.bottom() + st.kindOverhang - outer, outer, outer);
        painter.setPen(Qt::NoPen);
        painter.setBrush(background);
        painter.drawEllipse(ring);
        const QRectF circle = ring.adjusted(st.kindRing, st.kindRing, -st.kindRing, -st.kindRing);
        painter.setBrush(colours.secondaryText);
        painter.drawEllipse(circle);
        paintLineIcon(
            painter, row.chat.isSolo ? LineIcon::bookmark : LineIcon::group,
            circle.adjusted(st.kindPadding, st.kindPadding, -st.kindPadding, -st.kindPadding),
            colours.window);
    }
}

void ChatRowDelegate::paintBaseAvatar(QPainter &painter, const QStyleOptionViewItem &option,
                                      const QRectF &box, const ChatListRow &row) const
{
    // An emoji takes precedence over any photo, which is then neither looked up nor requested.
    if (row.soloEmoji) {
        const AppPalette colours = AppPalette::of(option.palette);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.container);
        painter.drawEllipse(box);
        painter.setPen(colours.text);
        paintEmoji(painter, option.font, *row.soloEmoji, box, int(box.height() / 2));
        return;
    }
    QImage photo;
    const std::optional<QString> address = avatarUrlFor(row.chat, m_ownDeviceId);
    if (m_avatars && address && !address->isEmpty()) {
        const int pixels = int(devicePixels(painter, box.width()));
        photo = m_avatars->cachedImage(*address, pixels);
        // This paint goes on without the photo; a later one finds it once the cache has it.
        if (photo.isNull())
            m_avatars->requestImage(*address, pixels);
    }
    paintAvatar(painter, box, row.chat.id, row.title, photo, 0.42);
}

void ChatRowDelegate::paintChat(QPainter &painter, const QStyleOptionViewItem &option,
                                const QRect &full, const ChatListRow &row) const
{
    const AppPalette colours = AppPalette::of(option.palette);
    QRect rect = full;
    // Only the left edge moves, so the strip beside an island's chats keeps the window colour that
    // paint() filled in.
    if (row.inIsland)
        rect.setLeft(rect.left() + st.islandIndent);
    QColor tint = Qt::transparent;
    // One tint applies at a time, in this order: selection hides the gone-peer colour, which in
    // turn hides the emphasis. Hovering is laid over whichever was chosen.
    if (row.selected)
        tint = withAlpha(colours.primary, st.selectedTint);
    else if (row.peerGone)
        tint = withAlpha(colours.error, st.peerGoneTint);
    else if (row.emphasised)
        tint = withAlpha(colours.primary, st.emphasisedTint);
    if (option.state & QStyle::State_MouseOver)
        tint = over(withAlpha(colours.text, 5), tint);
    // Mixed down to a single colour so that the ring around the kind badge can match it.
    const QColor background = over(tint, colours.window);
    painter.fillRect(rect, background);
    if (row.inIsland) {
        painter.fillRect(QRectF(rect.left(), rect.top(), st.islandLineWidth, rect.height()),
                         colours.outline);
    }

    const qreal left = rect.left() + st.paddingX + (row.inIsland ? st.islandLineWidth : 0);
    const QRectF avatar(left, rect.center().y() + 0.5 - st.avatarSize / 2.0, st.avatarSize,
                        st.avatarSize);
    paintChatAvatar(painter, option, avatar, row, background);

    const QFont titleFont = fontOf(option.font, style::kBase.text.body + 1,
                                   row.emphasised ? QFont::Bold : QFont::DemiBold);
    const QFont lineFont = fontOf(option.font, style::kBase.text.body, QFont::Normal);
    const QFont timeFont = fontOf(option.font, style::kBase.text.small,
                                  row.emphasised ? QFont::DemiBold : QFont::Normal);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF lineMetrics(lineFont);
    const qreal textLeft = avatar.right() + st.avatarGap;
    // QRect::right() is one less than left plus width, so 1 is added to reach the true edge.
    qreal textRight = rect.right() + 1 - st.paddingX;
    // Room for two lower lines is reserved even when the text fills one, so titles sit at the same
    // height in every row.
    const qreal blockHeight = titleMetrics.height() + 2 + 2 * lineMetrics.height();
    const qreal top = rect.top() + (rect.height() - blockHeight) / 2;

    // First line: the time on the right, the mark before it, the title in what is left.
    if (!row.time.isEmpty()) {
        painter.setFont(timeFont);
        painter.setPen(row.emphasised ? colours.primary : colours.secondaryText);
        const qreal width = QFontMetricsF(timeFont).horizontalAdvance(row.time);
        const QRectF box(textRight - width, top, width, titleMetrics.height());
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, row.time);
        textRight -= width + st.timeGap;
    }
    const bool marked = row.closed || row.muted;
    // The mark's space is taken off before the title is laid out, so a long title is cut in time
    // for the mark to fit.
    const qreal titleRoom = textRight - textLeft - (marked ? st.titleGap + st.markIconSize : 0);
    const qreal titleWidth =
        drawSpans(painter, {{row.title, colours.text, titleFont.weight()}}, titleFont,
                  QRectF(textLeft, top, titleRoom, titleMetrics.height()), 1);
    if (marked) {
        // The mark follows the drawn title directly. The minimum keeps it inside the row if the
        // title measures wider than its room.
        const QRectF icon(textLeft + std::min(titleWidth, titleRoom) + st.titleGap,
                          top + (titleMetrics.height() - st.markIconSize) / 2, st.markIconSize,
                          st.markIconSize);
        // A chat that is both closed and muted shows the lock alone.
        paintLineIcon(painter, row.closed ? LineIcon::lock : LineIcon::bellOff, icon,
                      colours.secondaryText);
    }

    // Second line: the badge and the pin on the right, the draft, news or preview beside them.
    qreal lineRight = rect.right() + 1 - st.paddingX;
    const qreal lineTop = top + titleMetrics.height() + 2;
    const qreal trailingCentre = lineTop + lineMetrics.height() / 2;
    if (row.unread > 0) {
        // Badge and pin are placed from right to left, and each moves lineRight, so the text gets
        // the width that is left.
        lineRight -= paintBadge(painter, option.font, row.unread, row.muted, colours, lineRight,
                                trailingCentre) +
                     st.trailingGap;
    }
    if (row.pinned) {
        const QRectF icon(lineRight - st.pinIconSize, trailingCentre - st.pinIconSize / 2.0,
                          st.pinIconSize, st.pinIconSize);
        paintLineIcon(painter, LineIcon::pin, icon, colours.secondaryText);
        lineRight -= st.pinIconSize + st.trailingGap;
    }
    QList<Span> spans;
    switch (row.lineKind) {
    case ChatRowLine::draft:
        // Two spans in one text, so the prefix and the draft wrap together and are cut as one.
        spans = {{QStringLiteral("Черновик: "), colours.error, QFont::DemiBold},
                 {row.line, colours.secondaryText, QFont::Normal}};
        break;
    case ChatRowLine::unread:
        spans = {{row.line, row.emphasised ? colours.primary : colours.secondaryText,
                  row.emphasised ? QFont::DemiBold : QFont::Normal}};
        break;
    case ChatRowLine::preview:
        spans = {{row.line, colours.secondaryText, QFont::Normal}};
        break;
    }
    drawSpans(painter, spans, lineFont,
              QRectF(textLeft, lineTop, lineRight - textLeft, 2 * lineMetrics.height()), 2);
}

void ChatRowDelegate::paintIsland(QPainter &painter, const QStyleOptionViewItem &option,
                                  const QRect &rect, const ChatListRow &row) const
{
    const AppPalette colours = AppPalette::of(option.palette);
    painter.fillRect(rect, colours.raised);
    if (option.state & QStyle::State_MouseOver)
        painter.fillRect(rect, withAlpha(colours.text, 5));
    const qreal centreY = rect.top() + rect.height() / 2.0;

    qreal x = rect.left() + st.headerPaddingLeft;
    const QRectF arrow(x, centreY - st.arrowSize / 2.0, st.arrowSize, st.arrowSize);
    // The origin is moved to the arrow's centre and the icon box shifted back by the same amount,
    // so the arrow turns on the spot. Restoring keeps the rest of the header unrotated.
    painter.save();
    painter.translate(arrow.center());
    // Folded gives 0 and the chevron points right; open gives 90 degrees and it points down.
    painter.rotate(90 * arrowTurn(row));
    paintLineIcon(painter, LineIcon::chevronRight, arrow.translated(-arrow.center()),
                  colours.secondaryText);
    painter.restore();
    x = arrow.right() + st.arrowGap;

    const QRectF glyph(x, centreY - st.islandGlyphSize / 2.0, st.islandGlyphSize,
                       st.islandGlyphSize);
    if (row.island.emoji) {
        painter.setPen(colours.text);
        paintEmoji(painter, option.font, *row.island.emoji, glyph, st.islandGlyphSize - 2);
    } else {
        paintLineIcon(painter, LineIcon::umbrella, glyph, colours.secondaryText);
    }
    x = glyph.right() + st.islandGlyphGap;

    qreal right = rect.right() + 1 - st.headerPaddingRight;
    if (row.unreadSum > 0) {
        right -= paintBadge(painter, option.font, row.unreadSum, row.badgeMuted, colours, right,
                            centreY) +
                 st.countGap;
    }
    const QFont titleFont = fontOf(option.font, style::kBase.text.body + 1, QFont::DemiBold);
    const QFont countFont = fontOf(option.font, style::kBase.text.body, QFont::Normal);
    const QString count = row.chatCount > 0 ? QStringLiteral("(%1)").arg(row.chatCount) : QString();
    // Includes the gap before the count, so that the title's room is what remains once both are
    // set aside. An island without chats shows no count and reserves nothing.
    const qreal countWidth =
        count.isEmpty() ? 0 : QFontMetricsF(countFont).horizontalAdvance(count) + st.countGap;
    const QFontMetricsF metrics(titleFont);
    const qreal room = right - x - countWidth;
    // Decides the height of the box, so that one line or two are both centred in the header. A
    // title too long for two lines is cut by drawSpans().
    const bool twoLines = metrics.horizontalAdvance(row.island.title) > room;
    const qreal height = metrics.height() * (twoLines ? 2 : 1);
    const qreal titleWidth = drawSpans(painter, {{row.island.title, colours.text, QFont::DemiBold}},
                                       titleFont, QRectF(x, centreY - height / 2, room, height), 2);
    if (!count.isEmpty()) {
        painter.setFont(countFont);
        painter.setPen(colours.secondaryText);
        // Placed after the widest line of the title and centred on the header, also when the title
        // takes two lines.
        painter.drawText(QRectF(x + std::min(titleWidth, room) + st.countGap,
                                centreY - metrics.height() / 2, countWidth, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, count);
    }
}

} // namespace kiveta
