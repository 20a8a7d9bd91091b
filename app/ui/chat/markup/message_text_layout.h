#pragma once
// A message text laid out and painted without widgets, for the rows of the message list: quote
// bars, code boxes, inline styles, bold mentions, links, spoilers hidden until tapped, and a long
// plain text shortened to 8 lines behind a toggle. One object serves row after row: setContent
// replaces the text and keeps the allocated layouts; the layout is kept for the last width.

#include "app/model/format_span.h"
#include "app/model/mention_span.h"
#include "app/ui/chat/markup/markup_split.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <memory>
#include <vector>

class QPainter;

namespace kiveta {

struct MarkupStyle
{
    QFont font{};
    QColor textColor{};
    QColor linkColor{};
    qreal lineHeight = 1.35; // times the font's pixel size
};

struct MarkupHit
{
    enum class Kind { none, link, mention, spoiler, toggle };
    Kind kind = Kind::none;
    QString address{};     // a link's text as written
    QString userId{};      // a mention's person
    int spoilerStart = -1; // the hidden spoiler's start in the whole text
    int codeBlock = -1;    // the code box under the point, whatever else it hits
};

class MessageTextLayout
{
public:
    MessageTextLayout();
    ~MessageTextLayout();
    MessageTextLayout(const MessageTextLayout &) = delete;
    MessageTextLayout &operator=(const MessageTextLayout &) = delete;

    // Spans reaching outside the text are clipped; every range is moved to whole graphemes.
    // Forgets the revealed spoilers: they belong to the message, see setRevealed.
    void setContent(const QString &text, const QList<FormatSpan> &formats,
                    const QList<MentionSpan> &mentions);
    void setStyle(const MarkupStyle &style);
    // A long text is shortened while collapsed; the chat screen keeps the flag per message.
    void setCollapsed(bool collapsed);
    // Start offsets of the spoilers the reader opened in this message.
    void setRevealed(const QSet<int> &starts);
    const QSet<int> &revealed() const { return m_revealed; }
    // Opens the spoiler starting there; false when it was open already.
    bool reveal(int spoilerStart);

    // Lays the text out at the width (kept until the width, content, style or flag changes).
    QSizeF measure(qreal width);
    int lineCount(qreal width);
    // Whether the text is long enough to get the toggle at that width.
    bool isCollapsible(qreal width);

    // In the coordinates of the last measured width, the text's top left at 0, 0.
    MarkupHit hitTest(QPointF point) const;
    // Code lines do not wrap: their box scrolls sideways by dx, within its lines' width. False
    // when it is already at that end.
    bool scrollCode(int codeBlock, qreal dx);
    void paint(QPainter &painter, QPointF topLeft) const;

    // The text as a screen reader reads it: spoilers still hidden are dots.
    QString accessibleText() const;
    // The start of the spoiler covering the offset that is still hidden, or -1.
    int hiddenSpoilerAt(int offset) const;

private:
    struct Piece
    {
        int start = 0; // in the whole text
        int length = 0;
        StyleSet styles = 0;
        int mention = -1; // into m_mentionUsers
        int link = -1;    // into m_links
    };
    struct Block
    {
        int start = 0;
        int length = 0;
        std::optional<FormatStyle> style{};
        QTextLayout *layout = nullptr;
        QPointF origin{};       // of the text inside the laid-out whole
        qreal clipWidth = 0;    // the code box's inner width, 0 for no clip
        qreal contentWidth = 0; // of the code box's longest line
        qreal scroll = 0;
        QRectF box{}; // the quote bar's or code box's rectangle
    };

    void buildBlocks();
    void appendPieces(int blockStart, int at, int length, int mention, int link);
    QList<QTextLayout::FormatRange> formatsFor(const Block &block) const;
    qreal layoutBlock(Block &block, qreal width, qreal y, int maxLines, bool ellipsis);
    void layOut(qreal width);
    const Piece *pieceAt(int offset) const;
    static QPointF textAt(const Block &block);
    QTextLayout *takeLayout();

    QString m_text;
    QString m_shown; // the text with line breaks as layout separators
    QList<FormatSpan> m_formats;
    QList<FormatSpan> m_spoilers;
    QList<MentionSpan> m_mentions;
    QStringList m_links;        // the addresses of the links' pieces
    QStringList m_mentionUsers; // the people of the mentions' pieces
    MarkupStyle m_style;
    qreal m_lineStep = 0;
    qreal m_ellipsisWidth = 0;
    bool m_collapsed = true;
    QSet<int> m_revealed;

    std::vector<Piece> m_pieces;
    std::vector<Block> m_blocks;
    std::vector<std::unique_ptr<QTextLayout>> m_layouts;
    int m_layoutsUsed = 0;
    bool m_built = false;

    qreal m_width = -1;
    QSizeF m_size;
    int m_lines = 0;
    bool m_collapsible = false;
    bool m_shortened = false;
    QRectF m_toggle;
};

} // namespace kiveta
