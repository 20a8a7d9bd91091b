/*
 * Lays out, measures, paints and hit-tests a message text with its formats, mentions and links.
 * Work is done in two steps that go stale separately: building the blocks and their pieces depends
 * on content and style, while breaking lines depends on the width and the collapsed state.
 * Measuring runs whichever step is needed; painting and hit-testing only read the result and do
 * nothing before it exists. Revealed spoilers and the scroll of code blocks are applied while
 * painting and hit-testing, so they need no new layout.
 */
#include "app/ui/chat/markup/message_text_layout.h"

#include "app/messaging/link_previews/link_preview.h"
#include "app/ui/widgets/emoji_text.h"
#include "app/ui/widgets/line_icon.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace kiveta {

namespace {

// The two limits differ so that collapsing always hides a fair part: 12 lines are shown in full,
// 13 shrink to 8 and hide 5.
constexpr int kCollapseAbove = 12;
constexpr int kCollapsedLines = 8;
constexpr qreal kBlockMargin = 4;
constexpr qreal kQuoteBar = 3;
constexpr qreal kQuoteGap = 8;
constexpr qreal kCodeInsetX = 10;
constexpr qreal kCodeInsetY = 8;
constexpr qreal kCodeRadius = 8;
constexpr qreal kToggleGap = 2;
constexpr qreal kChevron = 18;
// A line width no code line should reach, so code runs on and is scrolled instead.
constexpr qreal kUnlimited = 1e6;

const QString kEllipsis = QStringLiteral("\u2026");
const QString kShowAll = QStringLiteral("Показать полностью");
const QString kShowLess = QStringLiteral("Свернуть");
const QString kMonospace = QStringLiteral("monospace");

QColor withAlpha(QColor colour, qreal opacity)
{
    // Multiplies the colour's own alpha, so an already translucent colour grows fainter still.
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

bool hasStyle(StyleSet set, FormatStyle style)
{
    return (set & styleBit(style)) != 0;
}

QFont toggleFont(const QFont &base)
{
    QFont font = base;
    font.setWeight(QFont::DemiBold);
    return font;
}

QTextCharFormat emojiFormat(QTextCharFormat format)
{
    // Only the families are replaced; weight, colour and underline of the given format survive.
    format.setFontFamilies(QStringList{kEmojiFontFamily});
    return format;
}

} // namespace

MessageTextLayout::MessageTextLayout() = default;
MessageTextLayout::~MessageTextLayout() = default;

void MessageTextLayout::setContent(const QString &text, const QList<FormatSpan> &formats,
                                   const QList<MentionSpan> &mentions)
{
    m_text = text;
    m_shown = text;
    // QTextLayout breaks lines at the separator, not at a line feed. One unit replaces one unit,
    // so an offset means the same place in both strings.
    m_shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    m_formats = clampFormats(text, formats);
    m_mentions = clampMentions(text, mentions);
    // Spoilers are identified by their start after clamping, which may differ from the start that
    // was passed in.
    m_spoilers.clear();
    for (const FormatSpan &span : std::as_const(m_formats)) {
        if (span.style == FormatStyle::spoiler)
            m_spoilers.append(span);
    }
    // Revealed starts belong to the old text, so setRevealed has to be called after this, not
    // before.
    m_revealed.clear();
    m_built = false;
    m_width = -1;
}

void MessageTextLayout::setStyle(const MarkupStyle &style)
{
    m_style = style;
    const QFontMetricsF metrics(style.font);
    // The step never falls below the font's own height, so a small factor cannot make lines
    // overlap. At 14 pixels and a factor of 1.5 it is 21, if the font is no higher.
    m_lineStep =
        std::max<qreal>(metrics.height(), QFontInfo(style.font).pixelSize() * style.lineHeight);
    m_ellipsisWidth = metrics.horizontalAdvance(kEllipsis);
    m_built = false;
    m_width = -1;
}

void MessageTextLayout::setCollapsed(bool collapsed)
{
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    // A text too short to collapse looks the same in both states, so its layout stays valid.
    if (m_collapsible)
        m_width = -1;
}

void MessageTextLayout::setRevealed(const QSet<int> &starts)
{
    m_revealed = starts;
}

bool MessageTextLayout::reveal(int spoilerStart)
{
    // False tells the caller that nothing changed.
    if (m_revealed.contains(spoilerStart))
        return false;
    m_revealed.insert(spoilerStart);
    return true;
}

int MessageTextLayout::hiddenSpoilerAt(int offset) const
{
    for (const FormatSpan &span : m_spoilers) {
        // The end is exclusive, so of two touching spoilers just the second one answers for their
        // common border.
        if (span.at <= offset && offset < span.at + span.len && !m_revealed.contains(span.at))
            return span.at;
    }
    return -1;
}

QString MessageTextLayout::accessibleText() const
{
    QList<FormatSpan> hidden;
    for (const FormatSpan &span : m_spoilers) {
        if (!m_revealed.contains(span.at))
            hidden.append(span);
    }
    return hidden.isEmpty() ? m_text : maskSpoilers(m_text, hidden);
}

// Hands out layouts from a pool that survives rebuilding. Blocks keep plain pointers to them,
// which stay valid when the vector grows because it holds unique pointers, not the layouts
// themselves.
QTextLayout *MessageTextLayout::takeLayout()
{
    if (m_layoutsUsed == int(m_layouts.size())) {
        m_layouts.push_back(std::make_unique<QTextLayout>());
        // Keeps the shaped glyphs after the layout, so a paint does not shape the text again.
        m_layouts.back()->setCacheEnabled(true);
    }
    return m_layouts[size_t(m_layoutsUsed++)].get();
}

// Cuts one mention, link or plain stretch into pieces of equal style, in offsets of the whole
// text. Calls must come in text order: pieceAt and formatsFor search the pieces by halving.
void MessageTextLayout::appendPieces(int blockStart, int at, int length, int mention, int link)
{
    const QList<FormatSpan> within = spansWithin(m_formats, blockStart + at, length);
    for (const StyleRun &run : splitIntoStyleRuns(length, within))
        m_pieces.push_back(
            Piece{blockStart + at + run.start, run.length, run.styles, mention, link});
}

// Rebuilds everything that does not depend on the width. Scroll positions live in the blocks and
// are lost with them.
void MessageTextLayout::buildBlocks()
{
    m_pieces.clear();
    m_blocks.clear();
    m_links.clear();
    m_mentionUsers.clear();
    // Makes the whole pool free again; the blocks pointing into it were cleared just above.
    m_layoutsUsed = 0;
    const QList<TextBlock> blocks = splitIntoBlocks(int(m_text.size()), m_formats);
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        Block block{blocks[i].start, blocks[i].length, blocks[i].style};
        // A line break next to a quote or code block is the block's edge, not an empty line.
        if (i > 0 && blocks[i - 1].style && block.length > 0 && m_text.at(block.start) == u'\n') {
            // Only one break is taken at each side. In "ab\ncd" with a quote over "cd", the plain
            // block shrinks from 3 units to 2.
            ++block.start;
            --block.length;
        }
        // The length is tested again, as a block holding a single break between two styled blocks
        // is already empty by now.
        if (i + 1 < blocks.size() && blocks[i + 1].style && block.length > 0 &&
            m_text.at(block.start + block.length - 1) == u'\n')
            --block.length;
        // An empty text therefore ends up with no blocks at all and measures 0 high.
        if (block.length == 0)
            continue;

        const QList<MentionSpan> mentions = mentionsWithin(m_mentions, block.start, block.length);
        for (const MentionSegment &segment : splitByMentions(block.length, mentions)) {
            if (segment.mention >= 0) {
                // The segment's index is valid only in this block's local list, so the user is
                // stored and the piece gets the index of that copy.
                m_mentionUsers.append(mentions[segment.mention].userId);
                appendPieces(block.start, segment.start, segment.length,
                             int(m_mentionUsers.size() - 1), -1);
                continue;
            }
            int at = segment.start;
            // Links are looked for only outside mentions, so a piece never has both.
            const QString plain = m_text.mid(block.start + segment.start, segment.length);
            for (const LinkSegment &piece : extractLinks(plain)) {
                int link = -1;
                if (piece.url) {
                    // A link that occurs twice shares one entry.
                    link = int(m_links.indexOf(piece.text));
                    if (link < 0) {
                        link = int(m_links.size());
                        m_links.append(piece.text);
                    }
                }
                appendPieces(block.start, at, int(piece.text.size()), -1, link);
                // Each piece is placed by adding up the lengths before it, which relies on
                // extractLinks returning the text complete and in order.
                at += int(piece.text.size());
            }
        }

        block.layout = takeLayout();
        QFont font = m_style.font;
        if (block.style == FormatStyle::code)
            font.setFamilies({kMonospace});
        block.layout->setFont(font);
        QTextOption option;
        option.setWrapMode(block.style == FormatStyle::code
                               ? QTextOption::NoWrap
                               : QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setUseDesignMetrics(true);
        block.layout->setTextOption(option);
        // Taken from the string with line separators, at the same offsets as in the original.
        block.layout->setText(m_shown.mid(block.start, block.length));
        // Also replaces the formats a reused layout had from an earlier text.
        block.layout->setFormats(formatsFor(block));
        m_blocks.push_back(block);
    }
    m_built = true;
}

QList<QTextLayout::FormatRange> MessageTextLayout::formatsFor(const Block &block) const
{
    QList<QTextLayout::FormatRange> ranges;
    // Finds the first piece that ends after the block's start. The pieces of this block have to be
    // appended before this runs.
    const auto first =
        std::lower_bound(m_pieces.cbegin(), m_pieces.cend(), block.start,
                         [](const Piece &p, int at) { return p.start + p.length <= at; });
    for (auto piece = first; piece != m_pieces.cend() && piece->start < block.start + block.length;
         ++piece) {
        if (piece->styles == 0 && piece->mention < 0 && piece->link < 0)
            continue;
        QTextCharFormat format;
        // A mention is marked by weight alone, a link by colour and underline.
        if (piece->mention >= 0 || hasStyle(piece->styles, FormatStyle::bold))
            format.setFontWeight(QFont::Bold);
        if (piece->link >= 0) {
            format.setForeground(m_style.linkColor);
            format.setFontUnderline(true);
            format.setUnderlineColor(m_style.linkColor);
        }
        if (hasStyle(piece->styles, FormatStyle::italic))
            format.setFontItalic(true);
        if (hasStyle(piece->styles, FormatStyle::mono))
            format.setFontFamilies(QStringList{kMonospace});
        if (hasStyle(piece->styles, FormatStyle::strike))
            format.setFontStrikeOut(true);
        // This tint shows once the spoiler is revealed; while it is hidden, paint leaves its text
        // out and covers the place.
        if (hasStyle(piece->styles, FormatStyle::spoiler))
            format.setBackground(
                withAlpha(piece->link >= 0 ? m_style.linkColor : m_style.textColor, 0.16));
        ranges.append({piece->start - block.start, piece->length, format});
    }

    // Emoji clusters get the colour font on top of whatever their pieces say: each cluster is cut
    // where the pieces are, so a style edge between two emoji stays where it was.
    const qsizetype styled = ranges.size();
    for (const TextRun &run : emojiRuns(m_text.mid(block.start, block.length))) {
        int at = int(run.start);
        const int end = int(run.start + run.length);
        // For an emoji run over 0 to 4 and a bold range over 2 to 6 this adds an unstyled part 0
        // to 2 and a bold part 2 to 4.
        for (qsizetype i = 0; i < styled && at < end; ++i) {
            // A copy, not a reference, since appending may move the list's storage.
            const QTextLayout::FormatRange range = ranges[i];
            const int from = std::max(at, range.start);
            const int to = std::min(end, range.start + range.length);
            if (from >= to)
                continue;
            if (at < from)
                ranges.append({at, from - at, emojiFormat({})});
            ranges.append({from, to - from, emojiFormat(range.format)});
            at = to;
        }
        // What is left after the last style range.
        if (at < end)
            ranges.append({at, end - at, emojiFormat({})});
    }
    return ranges;
}

// Breaks one block into lines starting at y and returns the y below it, margins included. A
// maxLines of 0 means no limit. It may run again on the same block, as beginLayout drops the
// earlier lines, but it adds to m_lines each time.
qreal MessageTextLayout::layoutBlock(Block &block, qreal width, qreal y, int maxLines,
                                     bool ellipsis)
{
    QTextLayout &layout = *block.layout;
    qreal x = 0;
    qreal lineWidth = width;
    qreal top = y;
    if (block.style == FormatStyle::quote) {
        top += kBlockMargin;
        x = kQuoteBar + kQuoteGap;
        lineWidth = std::max<qreal>(1, width - x);
    } else if (block.style == FormatStyle::code) {
        top += kBlockMargin + kCodeInsetY;
        x = kCodeInsetX;
        lineWidth = kUnlimited;
        // The visible width of the code, 280 in a block 300 wide. A positive value also tells
        // paint and hitTest that the text must be clipped.
        block.clipWidth = std::max<qreal>(0, width - 2 * kCodeInsetX);
    }
    block.origin = QPointF(x, top);

    qreal lineY = 0;
    int lines = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        const bool last = maxLines > 0 && lines + 1 == maxLines;
        // The last line is narrowed whether or not text follows it, so ellipsis may be passed only
        // when the text is known to go on.
        line.setLineWidth(last && ellipsis ? std::max<qreal>(1, lineWidth - m_ellipsisWidth)
                                           : lineWidth);
        const qreal step = std::max(m_lineStep, line.height());
        // Centres the line in its step: 16 high in a step of 20 starts 2 lower. A line taller than
        // the step gets its full height.
        line.setPosition(QPointF(0, lineY + (step - line.height()) / 2));
        lineY += step;
        ++lines;
        // Text after this point gets no line and so is not drawn.
        if (last)
            break;
    }
    layout.endLayout();
    m_lines += lines;
    if (block.style == FormatStyle::code) {
        block.contentWidth = 0;
        for (int i = 0; i < layout.lineCount(); ++i)
            block.contentWidth = std::max(block.contentWidth, layout.lineAt(i).naturalTextWidth());
        // A new width can shrink the scroll range. With 500 of content and 280 visible the scroll
        // may reach 220.
        block.scroll = std::clamp<qreal>(block.scroll, 0,
                                         std::max<qreal>(0, block.contentWidth - block.clipWidth));
    }

    qreal bottom = top + lineY;
    if (block.style == FormatStyle::quote) {
        // For a quote the box is only the bar at the left; for code it is the whole background.
        block.box = QRectF(0, top, kQuoteBar, lineY);
        bottom += kBlockMargin;
    } else if (block.style == FormatStyle::code) {
        // Two code lines of 20 from y = 0 give a box from 4 to 60, and the block's bottom is 64.
        block.box = QRectF(0, y + kBlockMargin, width, lineY + 2 * kCodeInsetY);
        bottom += kCodeInsetY + kBlockMargin;
    }
    return bottom;
}

// Breaks all blocks for the width, decides whether the text collapses, and sums up the size. A
// collapsed long text takes two passes: one to count lines, one to cut it.
void MessageTextLayout::layOut(qreal width)
{
    if (!m_built)
        buildBlocks();
    m_width = width;
    m_lines = 0;
    m_collapsible = false;
    m_shortened = false;
    m_toggle = {};

    qreal y = 0;
    qreal right = 0;
    // A collapsed plain text is laid out only far enough to tell whether it is long.
    const bool plainSingle = m_blocks.size() == 1 && !m_blocks.front().style;
    // One line above the limit is enough to know the answer, so a very long text is not broken to
    // its end.
    const int probe = plainSingle && m_collapsed && width > 0 ? kCollapseAbove + 1 : 0;
    for (Block &block : m_blocks)
        y = layoutBlock(block, width, y, probe, false);

    if (plainSingle && width > 0 && m_lines > kCollapseAbove) {
        m_collapsible = true;
        if (m_collapsed) {
            // The second pass counts from zero, so the line count ends as the 8 lines shown.
            m_lines = 0;
            m_shortened = true;
            y = layoutBlock(m_blocks.front(), width, 0, kCollapsedLines, true);
        }
        const QFontMetricsF metrics(toggleFont(m_style.font));
        const qreal label = metrics.horizontalAdvance(m_collapsed ? kShowAll : kShowLess);
        const qreal height = std::max(m_lineStep, kChevron);
        // The label is followed directly by the chevron, and the row never exceeds the width.
        m_toggle = QRectF(0, y + kToggleGap, std::min(width, label + kChevron), height);
        y = m_toggle.bottom();
    }

    for (const Block &block : m_blocks) {
        if (block.style == FormatStyle::code) {
            // A code background fills the width, however short its lines are.
            right = std::max(right, width);
            continue;
        }
        for (int i = 0; i < block.layout->lineCount(); ++i)
            right = std::max(right, block.origin.x() + block.layout->lineAt(i).naturalTextWidth());
    }
    // The ellipsis is drawn apart from the layout, so the lines' widths do not include it.
    if (m_shortened)
        right = std::min(width, right + m_ellipsisWidth);
    right = std::max(right, m_toggle.right());
    // Rounded up to whole pixels so nothing is cut. A negative width counts as 0.
    m_size = QSizeF(std::ceil(std::min(right, std::max<qreal>(width, 0))), std::ceil(y));
}

// Repeated calls at one width cost nothing until a setter marks the layout as stale.
QSizeF MessageTextLayout::measure(qreal width)
{
    if (width != m_width || !m_built)
        layOut(width);
    return m_size;
}

int MessageTextLayout::lineCount(qreal width)
{
    measure(width);
    return m_lines;
}

bool MessageTextLayout::isCollapsible(qreal width)
{
    measure(width);
    return m_collapsible;
}

// Where the layout's own origin lands; painting and hit-testing must both use it to agree on
// scrolled code.
QPointF MessageTextLayout::textAt(const Block &block)
{
    return block.origin - QPointF(block.scroll, 0);
}

// The index counts all blocks, as hitTest reports it. Returns whether the text really moved, so
// dragging at either end gives false.
bool MessageTextLayout::scrollCode(int codeBlock, qreal dx)
{
    if (codeBlock < 0 || codeBlock >= int(m_blocks.size()))
        return false;
    Block &block = m_blocks[size_t(codeBlock)];
    const qreal scroll = std::clamp<qreal>(
        block.scroll + dx, 0, std::max<qreal>(0, block.contentWidth - block.clipWidth));
    if (scroll == block.scroll)
        return false;
    block.scroll = scroll;
    return true;
}

const MessageTextLayout::Piece *MessageTextLayout::pieceAt(int offset) const
{
    const auto found =
        std::lower_bound(m_pieces.cbegin(), m_pieces.cend(), offset,
                         [](const Piece &p, int at) { return p.start + p.length <= at; });
    // Line breaks trimmed at block edges belong to no piece; the search then finds the next piece,
    // which starts too late.
    if (found == m_pieces.cend() || found->start > offset)
        return nullptr;
    return &*found;
}

MarkupHit MessageTextLayout::hitTest(QPointF point) const
{
    if (m_width < 0)
        return {};
    // The row reacts across the full width, not just on the label.
    if (m_toggle.isValid() && point.y() >= m_toggle.top() && point.y() < m_toggle.bottom() &&
        point.x() >= 0 && point.x() < m_width)
        return MarkupHit{MarkupHit::Kind::toggle};
    for (qsizetype index = 0; index < qsizetype(m_blocks.size()); ++index) {
        const Block &block = m_blocks[size_t(index)];
        // Reported along with whatever is hit inside the code box, its padding included, so the
        // block can be scrolled from anywhere in it.
        const int code =
            block.style == FormatStyle::code && block.box.contains(point) ? int(index) : -1;
        // Text scrolled out of the visible strip must not react, although the layout still has it
        // there.
        if (block.clipWidth > 0 &&
            (point.x() < block.origin.x() || point.x() > block.origin.x() + block.clipWidth)) {
            if (code >= 0)
                return MarkupHit{MarkupHit::Kind::none, {}, {}, -1, code};
            continue;
        }
        const QPointF local = point - textAt(block);
        for (int i = 0; i < block.layout->lineCount(); ++i) {
            const QTextLine line = block.layout->lineAt(i);
            // Limited to the text's own width, so the blank space right of a short line hits
            // nothing.
            const QRectF rect(line.x(), line.y(), line.naturalTextWidth(), line.height());
            if (!rect.contains(local))
                continue;
            // Asks for the character under the point, not the nearest gap between two. The result
            // is relative to the block.
            const int at = block.start + line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
            // Tested first, so a hidden link or mention can only be revealed, not opened.
            const int spoiler = hiddenSpoilerAt(at);
            if (spoiler >= 0)
                return MarkupHit{MarkupHit::Kind::spoiler, {}, {}, spoiler, code};
            const Piece *piece = pieceAt(at);
            if (piece && piece->link >= 0)
                return MarkupHit{MarkupHit::Kind::link, m_links[piece->link], {}, -1, code};
            if (piece && piece->mention >= 0)
                return MarkupHit{
                    MarkupHit::Kind::mention, {}, m_mentionUsers[piece->mention], -1, code};
            break;
        }
        if (code >= 0)
            return MarkupHit{MarkupHit::Kind::none, {}, {}, -1, code};
    }
    return {};
}

void MessageTextLayout::paint(QPainter &painter, QPointF topLeft) const
{
    if (m_width < 0)
        return;
    painter.save();
    painter.translate(topLeft);
    const QColor hidden = withAlpha(m_style.textColor, 0.45);
    for (const Block &block : m_blocks) {
        if (block.style == FormatStyle::quote) {
            painter.fillRect(block.box, withAlpha(m_style.textColor, 0.4));
        } else if (block.style == FormatStyle::code) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(m_style.textColor, 0.07));
            painter.drawRoundedRect(block.box, kCodeRadius, kCodeRadius);
        }

        // Hidden spoilers: solid blocks where their text would be, the text under them not drawn
        // at all (colour emoji ignore the pen, so a transparent pen would not hide them).
        QList<QRectF> covers;
        for (const FormatSpan &span : m_spoilers) {
            if (m_revealed.contains(span.at))
                continue;
            // Both ends become relative to the block, as a spoiler may span several blocks or only
            // part of one.
            const int from = std::max(span.at, block.start) - block.start;
            const int to = std::min(span.at + span.len, block.start + block.length) - block.start;
            if (from >= to)
                continue;
            for (int i = 0; i < block.layout->lineCount(); ++i) {
                const QTextLine line = block.layout->lineAt(i);
                const int a = std::max(from, line.textStart());
                const int b = std::min(to, line.textStart() + line.textLength());
                if (a >= b)
                    continue;
                // In right-to-left text the later position lies further left, hence the minimum
                // and the absolute width below.
                const qreal x1 = line.cursorToX(a);
                const qreal x2 = line.cursorToX(b);
                // Whole pixels, so the clip below and the block cover exactly the same area.
                covers.append(
                    QRectF(QRectF(std::min(x1, x2), line.y(), std::abs(x2 - x1), line.height())
                               .translated(textAt(block))
                               .toAlignedRect()));
            }
        }

        painter.save();
        QRegion clip;
        // Blocks with neither code nor hidden spoilers are drawn without the cost of a clip.
        const bool clipped = block.clipWidth > 0 || !covers.isEmpty();
        if (clipped) {
            // A block that is not code has no limits of its own, but covers can only be cut out of
            // a finite region, so a very large one stands in.
            const QRectF area = block.clipWidth > 0 ? QRectF(block.origin.x(), block.box.top(),
                                                             block.clipWidth, block.box.height())
                                                    : QRectF(0, -1e5, 2e6, 2e5);
            clip = QRegion(area.toAlignedRect());
            for (const QRectF &cover : std::as_const(covers))
                clip -= QRegion(cover.toRect());
            painter.setClipRegion(clip, Qt::IntersectClip);
        }
        painter.setPen(m_style.textColor);
        block.layout->draw(&painter, textAt(block));
        // Drops the clip before the covers are filled, as it excludes exactly their areas.
        painter.restore();
        for (const QRectF &cover : std::as_const(covers))
            painter.fillRect(cover, hidden);

        // Only a single plain block is ever shortened, so this is its last visible line and the
        // ellipsis sits on that line's baseline.
        if (m_shortened && block.layout->lineCount() > 0) {
            const QTextLine line = block.layout->lineAt(block.layout->lineCount() - 1);
            painter.setFont(m_style.font);
            painter.setPen(m_style.textColor);
            painter.drawText(QPointF(block.origin.x() + line.naturalTextWidth(),
                                     block.origin.y() + line.y() + line.ascent()),
                             kEllipsis);
        }
    }

    if (m_toggle.isValid()) {
        const QFont font = toggleFont(m_style.font);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(m_style.linkColor);
        const QString label = m_collapsed ? kShowAll : kShowLess;
        // Centres the text's height in the row: with height 20, ascent 13 and descent 3 the
        // baseline is 15 below the top.
        const qreal baseline =
            m_toggle.top() + (m_toggle.height() + metrics.ascent() - metrics.descent()) / 2;
        painter.drawText(QPointF(m_toggle.left(), baseline), label);
        const QRectF chevron(m_toggle.left() + metrics.horizontalAdvance(label),
                             m_toggle.top() + (m_toggle.height() - kChevron) / 2, kChevron,
                             kChevron);
        painter.save();
        // Moving the origin to the chevron's centre makes it turn in place: down when collapsed,
        // up when expanded.
        painter.translate(chevron.center());
        painter.rotate(m_collapsed ? 90 : -90);
        paintLineIcon(painter, LineIcon::chevronRight,
                      QRectF(-kChevron / 2, -kChevron / 2, kChevron, kChevron), m_style.linkColor);
        painter.restore();
    }
    painter.restore();
}

} // namespace kiveta
