/*
 * Turns one message's input into a row that can be measured, painted and clicked. set() chooses
 * the main content, the colours and the optional parts; layOut() stacks these for a width and
 * stores their rectangles relative to the row. paint() and hitTest() both read the stored
 * rectangles, so what is clicked matches what is drawn. The order is therefore set(), layOut(),
 * then the rest, and a new input or width needs layOut() again. The accessible texts are put
 * together from the parts set() made.
 */
#include "app/ui/chat/bubble/message_bubble.h"

#include "app/ui/chat/bubble/bubble_rules.h"
#include "app/ui/chat/bubble/bubble_style.h"
#include "app/ui/chat/bubble/delivery_mark.h"
#include "app/ui/widgets/avatar/avatar_cache.h"
#include "app/ui/widgets/avatar/avatar_look.h"
#include "app/ui/widgets/emoji_text.h"
#include "app/ui/widgets/line_icon.h"
#include "app/ui/widgets/painters/dotted_underline_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kiveta {

namespace {

const style::BubbleStyle &st = style::kBubble;

// The most lines the text shown in place of an unreadable message may take.
constexpr int kPlaceholderLines = 3;

// Goes clockwise from the top left. Qt counts angles counterclockwise from three o'clock, so each
// corner is a sweep of -90: the top right one starts at 90 and ends at 0. With a radius of 0 the
// two sides meet in a square corner.
QPainterPath outline(const QRectF &box, const Corners &c)
{
    QPainterPath path;
    path.moveTo(box.left() + c.topLeft, box.top());
    path.lineTo(box.right() - c.topRight, box.top());
    path.arcTo(QRectF(box.right() - 2 * c.topRight, box.top(), 2 * c.topRight, 2 * c.topRight), 90,
               -90);
    path.lineTo(box.right(), box.bottom() - c.bottomRight);
    path.arcTo(QRectF(box.right() - 2 * c.bottomRight, box.bottom() - 2 * c.bottomRight,
                      2 * c.bottomRight, 2 * c.bottomRight),
               0, -90);
    path.lineTo(box.left() + c.bottomLeft, box.bottom());
    path.arcTo(
        QRectF(box.left(), box.bottom() - 2 * c.bottomLeft, 2 * c.bottomLeft, 2 * c.bottomLeft),
        270, -90);
    path.lineTo(box.left(), box.top() + c.topLeft);
    path.arcTo(QRectF(box.left(), box.top(), 2 * c.topLeft, 2 * c.topLeft), 180, -90);
    path.closeSubpath();
    return path;
}

// Works on a copy, so the theme's font stays upright.
QFont italic(QFont font)
{
    font.setItalic(true);
    return font;
}

// The factor can raise the line above the font's own height but not press it below: a 12 pixel
// font with factor 1.5 gives 18 where its metrics give 15. For a font sized in points pixelSize()
// is -1, so the metrics decide.
qreal lineHeightOf(const QFont &font, double factor)
{
    return std::max<qreal>(QFontMetricsF(font).height(), font.pixelSize() * factor);
}

} // namespace

MessageBubble::MessageBubble() = default;
MessageBubble::~MessageBubble() = default;

// Can be called again on a bubble already in use: the optional parts are reset before they are
// made, so none is left over from the former input. No rectangle is worked out here.
void MessageBubble::set(const BubbleInput &input, const BubbleTheme &theme, const QTimeZone &zone)
{
    m_input = input;
    m_theme = theme;
    m_zone = zone;
    const Message &message = input.message;
    // Decides between real content and the placeholder; a deleted message counts as unreadable
    // even if it was decrypted.
    const bool readable = !message.deleted && message.decrypted;
    m_own = message.own;
    m_otherInGroup = input.groupChat && !m_own;
    m_edited = input.edit.has_value() && readable;
    m_mark = deliveryMarkOf(message, input.hasReaders, input.retrying);
    m_time = clockTime(message.time, zone);

    // The first match wins. The big emoji comes before text because its emoji also stands in
    // input.text. A photo without a caption matches nothing and ends as none, which leaves just
    // its tiles.
    if (input.bigEmoji && readable)
        m_main = Main::bigEmoji;
    else if (message.payload.track && readable)
        m_main = Main::track;
    else if (message.payload.place && readable)
        m_main = Main::place;
    else if (!readable)
        m_main = Main::placeholder;
    else if (!input.text.isEmpty())
        m_main = Main::text;
    else
        m_main = Main::none;

    // The first matching rule gives the bubble's colours.
    ColourPair pair = theme.neutral;
    // The order settles overlaps: an own message that is held gets the error colours and not the
    // accent, and an own message that mentions its author keeps the accent.
    if (message.held)
        pair = theme.error;
    else if (!readable)
        pair = {theme.muted.fill, theme.secondaryText};
    else if (m_main == Main::bigEmoji)
        pair = {Qt::transparent, theme.secondaryText};
    else if (m_own)
        pair = theme.accent;
    else if (mentionsUser(input.mentions, input.ownMemberUserId))
        pair = theme.mention;
    m_fill = pair.fill;
    m_textColour = pair.text;
    // The big emoji's pair already holds the secondary colour, so it is not faded a second time.
    m_metaColour = m_main == Main::bigEmoji ? pair.text : withOpacity(pair.text, st.metaOpacity);

    m_dayChip.reset();
    if (input.dayLabel) {
        m_dayChip.emplace();
        m_dayChip->set(FeedChip::Kind::day, *input.dayLabel, theme);
    }
    m_topicChip.reset();
    if (input.topicLabel) {
        m_topicChip.emplace();
        m_topicChip->set(FeedChip::Kind::topic, *input.topicLabel, theme);
    }
    m_name.set(input.senderHeader ? input.senderHeader->name : QString(), theme.name,
               st.nameLineHeight, 1);
    m_quote.reset();
    if (input.replyQuote) {
        m_quote.emplace();
        // Takes the colours chosen above, so the quote has to be set after them.
        m_quote->set(*input.replyQuote, theme, m_textColour, m_metaColour);
    }
    m_files.reset();
    // Deletion hides the files but failed decryption does not, so tiles can stand above a
    // placeholder. With a track in the payload the files get no tiles.
    if (!message.deleted && !message.payload.files.isEmpty() && !message.payload.track) {
        m_files.emplace();
        m_files->set(message.payload.files, input.tiles, theme);
    }
    m_track.reset();
    if (m_main == Main::track) {
        m_track.emplace();
        m_track->set(*message.payload.track, zone, theme);
    }
    m_place.reset();
    if (m_main == Main::place) {
        m_place.emplace();
        m_place->set(*message.payload.place, theme);
    }
    if (m_main == Main::text) {
        m_text.setContent(input.text, input.formats, input.mentions);
        m_text.setStyle(MarkupStyle{theme.text, m_textColour, theme.link, st.textLineHeight});
        m_text.setCollapsed(input.collapsed);
    }
    if (m_main == Main::placeholder) {
        const QString placeholder = message.deleted ? QStringLiteral("Сообщение удалено")
                                    : m_own ? QStringLiteral("Текст сообщения не сохранился")
                                            : QStringLiteral("Сообщение не удалось расшифровать");
        m_placeholder.set(placeholder, italic(theme.text), st.textLineHeight, kPlaceholderLines);
    }
    m_link.reset();
    // The rule for showing a preview looks at the text and its formats as well as the message, so
    // a message may carry a link and still get no card.
    if (const auto preview = linkPreviewShown(message, input.text, input.formats)) {
        m_link.emplace();
        m_link->setStyle(LinkCardStyle{theme.meta, theme.text, theme.caption, m_textColour,
                                       m_metaColour, theme.link});
        m_link->setPreview(*preview, false);
    }
    m_chips.clear();
    if (reactionsShown(input)) {
        const ReactionChips chips = reactionChipsOf(*input.reactions, input.ownDeviceId);
        for (const ReactionChipItem &item : chips.chips)
            m_chips.append({ReactionChip::forEmoji(item.emoji, item.count, item.selected), {}});
        // The last chip counts the emoji that did not fit. It has no emoji of its own, and
        // hitTest() recognises it by that.
        if (chips.hidden > 0)
            m_chips.append({ReactionChip::more(chips.hidden), {}});
    }
    m_retry.reset();
    m_remove.reset();
    if (m_mark == DeliveryMark::failed) {
        m_retry = BubbleActionButton{QStringLiteral("Повторить")};
        // With files there is no remove button; for a held message layOut() puts a cross on the
        // tiles instead.
        if (message.payload.files.isEmpty())
            m_remove = BubbleActionButton{QStringLiteral("Убрать")};
    }
}

// Works in three steps: the size of the time column, the content stacked from the bubble's top,
// then the shift of all parts into the row. The shift comes last because an own bubble is placed
// from the right, which needs its final width. rowWidth places things, while viewWidth sets how
// wide a bubble may grow. Returns the row's height.
int MessageBubble::layOut(int rowWidth, int viewWidth)
{
    const Message &message = m_input.message;
    qreal y = 0;
    m_dayTop = y;
    if (m_dayChip)
        y += m_dayChip->layOut(rowWidth);
    m_topicTop = y;
    if (m_topicChip)
        y += m_topicChip->layOut(rowWidth);
    // The row's highlight starts here, so the day and topic chips above stay outside it.
    const qreal lineTop = y;
    const RunGaps gaps = runGaps(m_input.runPosition);
    // Kept for each message of others in a group, also those without an avatar, so the bubbles of
    // a run share one left edge.
    const qreal indent = m_otherInGroup ? st.avatarColumn : 0;
    m_padLeft = m_otherInGroup ? st.paddingXGroup : st.paddingX;

    // The time column beside another person's bubble; the bubble gives way to it.
    const QFontMetricsF meta(m_theme.meta);
    m_metaLine = lineHeightOf(m_theme.meta, st.metaLineHeight);
    // Measured in italics, as it is painted; the upright font would give another width.
    m_editedWidth =
        m_edited ? QFontMetricsF(italic(m_theme.meta)).horizontalAdvance(QStringLiteral("изменено"))
                 : 0;
    m_timeWidth = meta.horizontalAdvance(m_time);
    // An edited message needs the column even when its time is hidden. paintTimeColumn() repeats
    // this condition, so the two have to change together.
    const bool timeColumn = !m_own && (m_input.showFooter || m_edited);
    qreal columnWidth = 0;
    qreal columnHeight = 0;
    if (timeColumn) {
        // The edited mark and the time stand one above the other, so the wider one counts. With an
        // inset of 6, a mark of 50 and a time of 34 with its own inset, the column is 56 wide.
        columnWidth =
            st.timeColumnInset +
            std::max(m_editedWidth, m_input.showFooter ? m_timeWidth + st.timeInsetRight : 0);
        columnHeight = m_edited ? m_metaLine : 0;
        // Adds the time's line and what lies under it: the dotted line with its gaps when a click
        // can hide the time, else a plain inset. The time's box is later measured up from the
        // bottom by the same amounts.
        if (m_input.showFooter)
            columnHeight +=
                st.timeInsetY + m_metaLine +
                (m_input.footerToggle ? st.dottedGap + st.dottedHeight + st.timeToggleBottom
                                      : st.timeInsetY);
    }
    qreal maxWidth = bubbleMaxWidth(viewWidth, m_input.groupChat, m_own);
    qreal textWidth = bubbleTextWidth(viewWidth, m_input.groupChat, m_own);
    // A list narrower than a bubble's frame still gets a bubble that fits its frame.
    const qreal room =
        std::max<qreal>(rowWidth - indent - columnWidth, m_padLeft + st.paddingX + 1);
    // Both limits shrink by the same amount, which keeps the frame between them. With room for
    // 500, a maximum of 560 and a text width of 536 become 500 and 476. The text goes first, as it
    // needs the old maximum.
    if (maxWidth > room) {
        textWidth -= maxWidth - room;
        maxWidth = room;
    }
    // Keeps the width handed to the parts positive in a very narrow list.
    textWidth = std::max<qreal>(1, textWidth);

    // The content from the top, relative to the bubble's top.
    qreal cy = st.paddingY;
    // Each part reports its width here, and the bubble shrinks to the widest one.
    qreal widest = 0;
    m_nameTop = cy;
    if (m_input.senderHeader) {
        cy += m_name.layOut(textWidth) + st.nameGap;
        widest = std::max(widest, m_name.naturalWidth());
    }
    // Cleared on each layout, so a part that is gone leaves no old rectangle behind.
    m_quoteBox = {};
    if (m_quote) {
        const qreal height = m_quote->layOut(textWidth);
        m_quoteBox = QRectF(0, cy, m_quote->naturalWidth(), height);
        cy += height + st.quoteGap;
        widest = std::max(widest, m_quote->naturalWidth());
    }
    if (m_files) {
        const QSizeF size = m_files->layOut(textWidth);
        m_filesAt = QPointF(0, cy);
        cy += size.height() + st.filesGap;
        widest = std::max(widest, size.width());
    }
    // A box left null means there is no main content, which decides below whether a gap is taken
    // back.
    m_mainBox = {};
    m_textBox = {};
    switch (m_main) {
    case Main::bigEmoji: {
        // A square, made smaller when the text width is less than the emoji's usual size.
        const qreal side = std::min<qreal>(st.bigEmojiPixels, textWidth);
        m_mainBox = QRectF(0, cy, side, side);
        break;
    }
    case Main::track:
        // A track, like a place, takes the full text width, so its bubble grows to the limit.
        m_mainBox = QRectF(0, cy, textWidth, m_track->layOut(textWidth));
        break;
    case Main::place:
        m_mainBox = QRectF(0, cy, textWidth, m_place->layOut(textWidth));
        break;
    case Main::text: {
        const QSizeF size = m_text.measure(textWidth);
        // Text is the one kind that also sets m_textBox, from which clicks on links, mentions and
        // spoilers are worked out.
        m_mainBox = m_textBox = QRectF(QPointF(0, cy), size);
        break;
    }
    case Main::placeholder: {
        const qreal height = m_placeholder.layOut(textWidth);
        m_mainBox = QRectF(0, cy, m_placeholder.naturalWidth(), height);
        break;
    }
    case Main::none:
        break;
    }
    // Name, quote and files each add their gap below themselves. With no main content the gap of
    // the lowest part is taken back, so files are asked first, then the quote, then the name.
    if (!m_mainBox.isNull()) {
        cy = m_mainBox.bottom();
        widest = std::max(widest, m_mainBox.width());
    } else if (m_files || m_quote || m_input.senderHeader) {
        // The gap after the last part only separates it from a part that follows.
        cy -= m_files ? st.filesGap : m_quote ? st.quoteGap : st.nameGap;
    }
    m_linkBox = {};
    if (m_link) {
        // The card brings its own gap above it, so it follows the content closely whether or not a
        // gap was taken back.
        cy += st.linkGap;
        m_linkBox = QRectF(0, cy, textWidth, m_link->measure(textWidth));
        cy = m_linkBox.bottom();
        widest = textWidth;
    }

    // The footer: the reactions and, for an own message, the edited mark, time and mark.
    const bool footer = !m_chips.isEmpty() || m_own;
    // The chips stand in one line from 0, and the gap after the last one is dropped: three chips
    // of 40 with gaps of 4 make 128.
    qreal chipsWidth = 0;
    for (Chip &chip : m_chips) {
        const QSizeF size = chip.chip.size(m_theme);
        chip.box = QRectF(QPointF(chipsWidth, 0), size);
        chipsWidth += size.width() + st.reactionsGap;
    }
    if (!m_chips.isEmpty())
        chipsWidth -= st.reactionsGap;
    qreal metaWidth = 0;
    if (m_own) {
        // Adds up the pieces that paintOwnMeta() draws, so a piece added to one has to be added to
        // the other or the meta no longer fits its box.
        metaWidth = (m_edited ? m_editedWidth + st.editedGap : 0) + m_timeWidth;
        if (m_mark == DeliveryMark::failed)
            metaWidth += st.failedGap + st.failedMark + st.markGap +
                         meta.horizontalAdvance(deliveryMarkText(m_mark));
        else if (m_mark != DeliveryMark::none)
            metaWidth += st.markGap + deliveryMarkSize(m_mark);
    }
    m_footerHeight = 0;
    if (footer) {
        cy += st.footerGap;
        m_footerTop = cy;
        // Chips and meta share one line, and the taller of them sets its height.
        m_footerHeight =
            std::max(m_chips.isEmpty() ? 0 : st.reactionHeight, m_own ? m_metaLine : 0);
        cy += m_footerHeight;
        // Room between the chips and the meta, needed just when both are there.
        const qreal inset = m_own && !m_chips.isEmpty() ? st.reactionsOwnInset : 0;
        widest = std::max(widest, chipsWidth + inset + metaWidth);
    }
    m_retryBox = m_removeBox = {};
    qreal controlsWidth = 0;
    qreal controlsTop = 0;
    // The remove button is made only along with this one, so both are measured here, side by side.
    if (m_retry) {
        cy += st.controlsGap;
        controlsTop = cy;
        const QSizeF retry = m_retry->size(m_theme);
        const QSizeF remove = m_remove ? m_remove->size(m_theme) : QSizeF();
        controlsWidth = retry.width() + remove.width();
        cy += std::max(retry.height(), remove.height());
        widest = std::max(widest, controlsWidth);
    }
    cy += st.paddingY;

    // A widest part of 200 with 12 of padding at each side gives 224, unless the limit is smaller.
    const qreal bubbleWidth = std::min(maxWidth, widest + m_padLeft + st.paddingX);
    // The bubble stands at the bottom of its line, so a time column taller than the bubble pushes
    // it down. With gaps of 2, a bubble of 30 and a column of 50, the line is 52 high and the
    // bubble starts at 20, ending at 50 level with the column.
    const qreal lineHeight = std::max(gaps.top + cy, columnHeight) + gaps.bottom;
    const qreal bubbleTop = lineTop + lineHeight - gaps.bottom - cy;
    const qreal bubbleLeft = m_own ? rowWidth - bubbleWidth : indent;
    m_line = QRectF(0, lineTop, rowWidth, lineHeight);
    m_bubble = QRectF(bubbleLeft, bubbleTop, bubbleWidth, cy);
    // Holds the left padding but no top padding, since the stacking above already began at
    // paddingY.
    const QPointF content(bubbleLeft + m_padLeft, bubbleTop);
    const qreal innerWidth = bubbleWidth - m_padLeft - st.paddingX;

    // Everything below is relative to the row.
    m_quoteBox.translate(content);
    m_filesAt += content;
    m_mainBox.translate(content);
    m_textBox.translate(content);
    m_linkBox.translate(content);
    m_crossBox = {};
    if (m_files && message.held) {
        const qreal side = st.removeUnsentIcon + 2 * st.removeUnsentPadding;
        // Asks for the same width as before, so the block comes out unchanged and just its size is
        // read.
        const qreal right = m_filesAt.x() + m_files->layOut(textWidth).width();
        // In the top right corner of the files, one padding in from both edges. An icon of 16 with
        // padding 4 gives a side of 24, so with the right edge at 300 the cross runs from 272 to
        // 296.
        m_crossBox = QRectF(right - side - st.removeUnsentPadding,
                            m_filesAt.y() + st.removeUnsentPadding, side, side);
    }
    if (footer) {
        const qreal top = bubbleTop + m_footerTop;
        // Other people's reactions start at the left; an own message spreads them and its
        // meta to both ends, or gathers the meta at the right.
        for (Chip &chip : m_chips)
            chip.box.translate(content.x(), top + (m_footerHeight - chip.box.height()) / 2);
        m_metaBox = m_own ? QRectF(content.x() + innerWidth - metaWidth,
                                   top + (m_footerHeight - m_metaLine) / 2, metaWidth, m_metaLine)
                          : QRectF();
    }
    if (m_retry) {
        const QSizeF retry = m_retry->size(m_theme);
        const qreal right = content.x() + innerWidth;
        const qreal top = bubbleTop + controlsTop;
        if (m_remove) {
            const QSizeF remove = m_remove->size(m_theme);
            // The remove button takes the right end and the retry button stands directly to its
            // left.
            m_removeBox = QRectF(QPointF(right - remove.width(), top), remove);
            m_retryBox = QRectF(QPointF(m_removeBox.left() - retry.width(), top), retry);
        } else {
            m_retryBox = QRectF(QPointF(right - retry.width(), top), retry);
        }
    }
    m_timeBox = {};
    // The box stays null when the time is hidden. Painting and clicks both go by that.
    if (timeColumn && m_input.showFooter) {
        const qreal bottom =
            m_bubble.bottom() - (m_input.footerToggle
                                     ? st.timeToggleBottom + st.dottedHeight + st.dottedGap
                                     : st.timeInsetY);
        m_timeBox = QRectF(m_bubble.right() + st.timeColumnInset, bottom - m_metaLine, m_timeWidth,
                           m_metaLine);
    }
    m_avatar = {};
    if (m_otherInGroup && m_input.senderHeader) {
        // Centred on the sender's name line.
        const qreal ring = st.avatarSize + 2 * st.avatarRing;
        const qreal nameLine = lineHeightOf(m_theme.name, st.nameLineHeight);
        // The vertical middle of the ring meets the middle of the name line: with a padding of 8,
        // a line of 20 and a ring of 36, the ring starts level with the bubble's top.
        m_avatar = QRectF(0, bubbleTop + st.paddingY + nameLine / 2 - ring / 2, ring, ring);
    }
    // Rounded up, since the list works in whole pixels and rounding down could cut the last line.
    return int(std::ceil(m_line.bottom()));
}

// The block's rectangles start at its own corner, and m_filesAt turns them into row coordinates.
QRectF MessageBubble::fileRetryRect(int file) const
{
    return m_files ? m_files->retryRect(file).translated(m_filesAt) : QRectF();
}

QRectF MessageBubble::fileSaveRect(int file) const
{
    return m_files ? m_files->saveRect(file).translated(m_filesAt) : QRectF();
}

// The coloured stripe at the left edge has to follow the rounded corners. A big emoji has no
// filled bubble, so it gets no stripe either.
bool MessageBubble::clipsToOutline() const
{
    return m_otherInGroup && m_main != Main::bigEmoji;
}

QList<QRectF> MessageBubble::reactionRects() const
{
    QList<QRectF> rects;
    for (const Chip &chip : m_chips)
        rects.append(chip.box);
    return rects;
}

QRectF MessageBubble::fileRect(int file) const
{
    if (!m_files)
        return {};
    // Looked up by the tile's file number and not by its place in the list; a file without a tile
    // gives an empty rectangle.
    for (const AttachmentsBlock::Tile &tile : m_files->tiles()) {
        if (tile.file == file)
            return tile.rect.translated(m_filesAt);
    }
    return {};
}

void MessageBubble::paint(QPainter &painter, QPointF topLeft, double highlight,
                          const BubbleResources &resources) const
{
    // Pairs with the restore at the end, so pens, brushes and fonts set by the parts do not leak
    // into the next row.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Painted first, so it lies under the rest. The amount scales the full opacity: 0.5 of an
    // opacity of 0.14 tints by 0.07.
    if (highlight > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(m_theme.accentColour, st.highlightOpacity * highlight));
        painter.drawRoundedRect(m_line.translated(topLeft), st.highlightRadius, st.highlightRadius);
    }
    if (m_dayChip)
        m_dayChip->paint(painter, topLeft + QPointF(0, m_dayTop), m_theme);
    if (m_topicChip)
        m_topicChip->paint(painter, topLeft + QPointF(0, m_topicTop), m_theme);
    paintAvatar(painter, topLeft, resources.avatars);
    paintBubble(painter, topLeft, resources.pictures);
    paintTimeColumn(painter, topLeft);
    painter.restore();
}

void MessageBubble::paintAvatar(QPainter &painter, QPointF origin, AvatarCache *avatars) const
{
    if (m_avatar.isNull())
        return;
    // layOut() gives the avatar a box only when there is a sender header, which makes this
    // dereference valid.
    const SenderHeader &header = *m_input.senderHeader;
    const QRectF ring = m_avatar.translated(origin);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.surface);
    painter.drawEllipse(ring);
    const QRectF box = ring.adjusted(st.avatarRing, st.avatarRing, -st.avatarRing, -st.avatarRing);
    QImage photo;
    if (avatars && !header.avatarUrl.isEmpty()) {
        // Counted in device pixels to stay sharp: a box of 36 on a screen with ratio 2 needs 72.
        const int pixels = int(std::ceil(box.width() * painter.device()->devicePixelRatioF()));
        photo = avatars->cachedImage(header.avatarUrl, pixels);
        // A photo not in the cache yet is asked for, and this paint goes on without it.
        if (photo.isNull())
            avatars->requestImage(header.avatarUrl, pixels);
    }
    // The namespace is needed: inside the class the plain name finds the member function and hides
    // the free one.
    kiveta::paintAvatar(painter, box, header.authorId, header.name, photo, st.avatarLetterShare);
}

void MessageBubble::paintBubble(QPainter &painter, QPointF origin, PictureCache *pictures) const
{
    const QRectF box = m_bubble.translated(origin);
    const QPainterPath path = outline(box, runCorners(m_input.runPosition, m_own));
    // Undoes the clip set below, which would otherwise cut off the time column painted beside the
    // bubble.
    painter.save();
    if (m_fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawPath(path);
    }
    if (clipsToOutline()) {
        // Intersecting keeps the clip the painter came with; replacing it would let a row half out
        // of view paint beyond the list. The clip stays on for the content too.
        painter.setClipPath(path, Qt::IntersectClip);
        painter.fillRect(QRectF(box.left(), box.top(), st.stripeWidth, box.height()),
                         senderColour(m_input.authorId, m_theme.dark));
    }
    paintContent(painter, origin, pictures);
    painter.restore();
}

void MessageBubble::paintContent(QPainter &painter, QPointF origin, PictureCache *pictures) const
{
    // Needed for the name alone, which is stored as an offset from the bubble's top. The other
    // parts have their place in the row already.
    const QPointF content = origin + QPointF(m_bubble.left() + m_padLeft, m_bubble.top());
    if (m_input.senderHeader)
        m_name.paint(painter, content + QPointF(0, m_nameTop),
                     senderColour(m_input.authorId, m_theme.dark));
    if (m_quote)
        m_quote->paint(painter, m_quoteBox.topLeft() + origin, m_quoteBox.height());
    if (m_files) {
        m_files->paint(painter, m_filesAt + origin, m_textColour, m_theme, pictures);
        // Drawn after the files, as it lies on top of them.
        if (!m_crossBox.isNull()) {
            const QRectF cross = m_crossBox.translated(origin);
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_theme.strongError.fill);
            painter.drawEllipse(cross);
            paintLineIcon(painter, LineIcon::close,
                          cross.adjusted(st.removeUnsentPadding, st.removeUnsentPadding,
                                         -st.removeUnsentPadding, -st.removeUnsentPadding),
                          m_theme.strongError.text);
        }
    }
    const QRectF main = m_mainBox.translated(origin);
    switch (m_main) {
    case Main::bigEmoji: {
        QFont font(kEmojiFontFamily);
        font.setPixelSize(int(main.height() * st.bigEmojiGlyphShare));
        painter.setFont(font);
        painter.setPen(m_textColour);
        painter.drawText(main, Qt::AlignCenter, m_input.text);
        break;
    }
    case Main::track:
        m_track->paint(painter, main.topLeft(), m_textColour, m_metaColour, m_theme);
        break;
    case Main::place:
        m_place->paint(painter, main.topLeft(), m_textColour, m_metaColour, m_theme);
        break;
    case Main::text:
        m_text.paint(painter, main.topLeft());
        break;
    case Main::placeholder:
        // The note about a deleted message is fainter than the one about a message that could not
        // be read.
        m_placeholder.paint(painter, main.topLeft(),
                            m_input.message.deleted ? m_metaColour : m_textColour);
        break;
    case Main::none:
        break;
    }
    if (m_link)
        m_link->paint(painter, m_linkBox.translated(origin).topLeft());
    for (const Chip &chip : m_chips)
        chip.chip.paint(painter, chip.box.translated(origin), m_theme);
    paintOwnMeta(painter, origin);
    if (m_retry)
        m_retry->paint(painter, m_retryBox.translated(origin), m_textColour, m_theme);
    if (m_remove)
        m_remove->paint(painter, m_removeBox.translated(origin), m_textColour, m_theme);
}

// Draws from left to right inside the box that layOut() measured, moving x on by the same widths
// and gaps.
void MessageBubble::paintOwnMeta(QPainter &painter, QPointF origin) const
{
    if (!m_own)
        return;
    const QRectF box = m_metaBox.translated(origin);
    qreal x = box.left();
    if (m_edited) {
        painter.setFont(italic(m_theme.meta));
        painter.setPen(m_metaColour);
        painter.drawText(QRectF(x, box.top(), m_editedWidth, box.height()), Qt::AlignVCenter,
                         QStringLiteral("изменено"));
        x += m_editedWidth + st.editedGap;
    }
    painter.setFont(m_theme.meta);
    painter.setPen(m_metaColour);
    // One pixel more than measured, so rounding does not cut the last digit.
    painter.drawText(QRectF(x, box.top(), m_timeWidth + 1, box.height()), Qt::AlignVCenter, m_time);
    x += m_timeWidth;
    if (m_mark == DeliveryMark::failed) {
        x += st.failedGap;
        const QRectF icon(x, box.center().y() - st.failedMark / 2, st.failedMark, st.failedMark);
        // A failure is drawn in the full text colour, words included, so it stands out from the
        // faded time.
        paintDeliveryMark(painter, m_mark, icon, m_textColour);
        x = icon.right() + st.markGap;
        painter.setPen(m_textColour);
        painter.drawText(QRectF(x, box.top(), box.right() - x + 1, box.height()), Qt::AlignVCenter,
                         deliveryMarkText(m_mark));
    } else if (m_mark != DeliveryMark::none) {
        const double size = deliveryMarkSize(m_mark);
        const QRectF icon(x + st.markGap, box.center().y() - size / 2, size, size);
        // Two checks have a colour of their own; the clock and the single check share the time's
        // colour.
        paintDeliveryMark(painter, m_mark, icon,
                          m_mark == DeliveryMark::read ? m_theme.readMark : m_metaColour);
    }
}

void MessageBubble::paintTimeColumn(QPainter &painter, QPointF origin) const
{
    if (m_own || !(m_input.showFooter || m_edited))
        return;
    const qreal x = origin.x() + m_bubble.right() + st.timeColumnInset;
    const QColor colour = m_theme.secondaryText;
    if (m_edited) {
        // Without a time the mark stands level with the bubble's bottom: a bottom of 100 and a
        // line of 16 put it at 84. With a time it stands directly above it, one inset apart.
        const qreal top = m_timeBox.isNull()
                              ? origin.y() + m_bubble.bottom() - m_metaLine
                              : origin.y() + m_timeBox.top() - st.timeInsetY - m_metaLine;
        painter.setFont(italic(m_theme.meta));
        painter.setPen(colour);
        painter.drawText(QRectF(x, top, m_editedWidth + 1, m_metaLine), Qt::AlignVCenter,
                         QStringLiteral("изменено"));
    }
    if (m_timeBox.isNull())
        return;
    const QRectF time = m_timeBox.translated(origin);
    painter.setFont(m_theme.meta);
    painter.setPen(colour);
    painter.drawText(time.adjusted(0, 0, 1, 0), Qt::AlignVCenter, m_time);
    if (m_input.footerToggle) {
        painter.save();
        // The dotted line is drawn from the painter's origin, so the origin is moved to just under
        // the time.
        painter.translate(time.left(), time.bottom() + st.dottedGap);
        DottedUnderlinePainter{withOpacity(colour, st.dottedOpacity)}.paint(
            painter, QSizeF(time.width(), st.dottedHeight));
        painter.restore();
    }
}

// Takes a point relative to the row and returns the first match. The avatar and the time lie
// outside the bubble, so they are asked before the check that ends the search there. Inside, small
// parts come before those they lie on, and a click that meets none of them counts as one on the
// bubble.
BubbleHit MessageBubble::hitTest(QPointF point) const
{
    using Kind = BubbleHit::Kind;
    // A sender who is no longer a member still gives a hit, with an empty user id.
    if (!m_avatar.isNull() && m_avatar.contains(point) && m_input.senderHeader)
        return {Kind::avatar, {}, -1, {}, m_input.senderHeader->memberUserId.value_or(QString())};
    // The area reaches beyond the digits, on the left as far as the bubble's edge, and it answers
    // only when the time can be toggled.
    if (m_input.footerToggle && !m_timeBox.isNull() &&
        m_timeBox.adjusted(-st.timeColumnInset, -st.timeInsetY, st.timeInsetRight, st.timeInsetY)
            .contains(point))
        return {Kind::footerToggle};
    if (!m_bubble.contains(point))
        return {};
    for (const Chip &chip : m_chips) {
        if (chip.box.contains(point))
            return chip.chip.emoji.isEmpty() ? BubbleHit{Kind::moreReactions}
                                             : BubbleHit{Kind::reaction, chip.chip.emoji};
    }
    // Asked before the files, or the tile under the cross would take the click.
    if (!m_crossBox.isNull() && m_crossBox.contains(point))
        return {Kind::removeUnsent};
    // Without a button the box is null and contains no point, so no further check is needed.
    if (m_retryBox.contains(point))
        return {Kind::retry};
    if (m_removeBox.contains(point))
        return {Kind::removeUnsent};
    if (m_quote && m_quoteBox.contains(point))
        return {Kind::replyQuote};
    if (m_files) {
        const AttachmentsBlock::Hit hit = m_files->hitAt(point - m_filesAt);
        // A click between the tiles gives a negative number and goes on to the parts below. On a
        // tile, saving is preferred to fetching, and fetching to opening.
        if (hit.file >= 0)
            return {hit.save    ? Kind::fileSave
                    : hit.fetch ? Kind::fileFetch
                                : Kind::file,
                    {},
                    hit.file};
    }
    if (m_link && m_linkBox.contains(point))
        return {Kind::link, {}, -1, m_input.message.payload.link->url.toString()};
    if (m_main == Main::track && m_mainBox.contains(point))
        return {Kind::track};
    if (m_main == Main::place && m_mainBox.contains(point))
        return {Kind::place};
    if (m_main == Main::text && m_textBox.contains(point)) {
        // The text counts from its own corner, so the box's place is taken off the point.
        const MarkupHit hit = m_text.hitTest(point - m_textBox.topLeft());
        switch (hit.kind) {
        case MarkupHit::Kind::link:
            return {Kind::link, {}, -1, hit.address};
        case MarkupHit::Kind::mention:
            return {Kind::mention, {}, -1, {}, hit.userId};
        case MarkupHit::Kind::spoiler:
            return {Kind::spoiler, {}, -1, {}, {}, hit.spoilerStart};
        case MarkupHit::Kind::toggle:
            return {Kind::toggle};
        case MarkupHit::Kind::none:
            break;
        }
    }
    return {Kind::bubble};
}

// Takes the start that a spoiler hit reported. For content other than text it returns false and
// changes nothing.
bool MessageBubble::reveal(int spoilerStart)
{
    return m_main == Main::text && m_text.reveal(spoilerStart);
}

// Speaks the files first, then failures, then the main content: two photos and a file a.pdf give
// "Фото: 2, Файл a.pdf".
QString MessageBubble::contentText() const
{
    const Message &message = m_input.message;
    QStringList parts;
    if (m_files) {
        int photos = 0;
        QStringList failures;
        for (int i = 0; i < message.payload.files.size(); ++i) {
            const AttachmentRecord &file = message.payload.files[i];
            if (file.mime.startsWith(QStringLiteral("image/")))
                ++photos;
            else
                parts.append(QStringLiteral("Файл ") + file.name);
            // A failed fetch is said once, after the files.
            const QString error = i < m_input.tiles.size() ? m_input.tiles[i].errorText : QString();
            if (!error.isEmpty() && !failures.contains(error))
                failures.append(error);
        }
        // The number of photos is known only after the loop, so it is put in front of the file
        // names here.
        if (photos == 1)
            parts.prepend(QStringLiteral("Фото"));
        else if (photos > 1)
            parts.prepend(QStringLiteral("Фото: ") + QString::number(photos));
        parts += failures;
    }
    if (m_main == Main::track)
        parts.append(m_track->accessibleText());
    else if (m_main == Main::place)
        parts.append(m_place->accessibleText());
    else if (m_main == Main::bigEmoji)
        parts.append(m_input.text);
    else if (m_main == Main::text)
        parts.append(m_text.accessibleText());
    return parts.join(QStringLiteral(", "));
}

// Joins author, content, quoted name, time, edited mark and delivery state, leaving out what does
// not apply: "Вы: секрет, 08:03, Отправлено".
QString MessageBubble::accessibleName() const
{
    const Message &message = m_input.message;
    QString content;
    // The same words as set() shows, so a change there belongs here too. Files of an unreadable
    // message are not read out.
    if (m_main == Main::placeholder)
        content = message.deleted ? QStringLiteral("Сообщение удалено")
                  : m_own ? QStringLiteral("Текст сообщения не сохранился")
                          : QStringLiteral("Сообщение не удалось расшифровать");
    else
        content = contentText();
    QStringList parts{(m_own ? QStringLiteral("Вы") : m_input.authorName) + QStringLiteral(": ") +
                      content};
    if (m_input.replyQuote)
        parts.append(QStringLiteral("ответ: ") + m_input.replyQuote->name);
    parts.append(m_time);
    if (m_edited)
        parts.append(QStringLiteral("изменено"));
    if (m_mark != DeliveryMark::none)
        parts.append(deliveryMarkText(m_mark));
    return parts.join(QStringLiteral(", "));
}

} // namespace kiveta
