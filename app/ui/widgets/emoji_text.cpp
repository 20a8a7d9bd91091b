/*
 * Finds the emoji in a text and gives just those stretches the colour font. emojiRuns splits the
 * text into grapheme clusters, tests each one and joins neighbours; the other two parts build on
 * its runs. emojiHtml wraps them in spans for rich text, and EmojiLineFormatter sends them to a
 * line edit as formats. Positions and lengths count UTF-16 units, as QString does, so a single
 * emoji is often 2 or more long.
 */
#include "app/ui/widgets/emoji_text.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>

#include <algorithm>
#include <array>

namespace kiveta {

namespace {

// Any of these three makes a cluster an emoji even when its first code point is not in the table
// below.
constexpr char32_t kVariationEmoji = 0xFE0F;
constexpr char32_t kKeycap = 0x20E3;
constexpr char32_t kJoiner = 0x200D;

// Both ends are included, so a single code point is written with first equal to last.
struct Range
{
    char32_t first;
    char32_t last;
};

// Code points shown as emoji without a variation selector (the emoji presentation ones).
constexpr std::array kPresentation = {
    Range{0x231A, 0x231B},   Range{0x23E9, 0x23EC},   Range{0x23F0, 0x23F0},
    Range{0x23F3, 0x23F3},   Range{0x25FD, 0x25FE},   Range{0x2614, 0x2615},
    Range{0x2648, 0x2653},   Range{0x267F, 0x267F},   Range{0x2693, 0x2693},
    Range{0x26A1, 0x26A1},   Range{0x26AA, 0x26AB},   Range{0x26BD, 0x26BE},
    Range{0x26C4, 0x26C5},   Range{0x26CE, 0x26CE},   Range{0x26D4, 0x26D4},
    Range{0x26EA, 0x26EA},   Range{0x26F2, 0x26F5},   Range{0x26FA, 0x26FA},
    Range{0x26FD, 0x26FD},   Range{0x2705, 0x2705},   Range{0x270A, 0x270B},
    Range{0x2728, 0x2728},   Range{0x274C, 0x274C},   Range{0x274E, 0x274E},
    Range{0x2753, 0x2755},   Range{0x2757, 0x2757},   Range{0x2795, 0x2797},
    Range{0x27B0, 0x27B0},   Range{0x27BF, 0x27BF},   Range{0x2B1B, 0x2B1C},
    Range{0x2B50, 0x2B50},   Range{0x2B55, 0x2B55},   Range{0x1F004, 0x1F004},
    Range{0x1F0CF, 0x1F0CF}, Range{0x1F18E, 0x1F18E}, Range{0x1F191, 0x1F19A},
    Range{0x1F1E6, 0x1F1FF}, Range{0x1F201, 0x1F202}, Range{0x1F21A, 0x1F21A},
    Range{0x1F22F, 0x1F22F}, Range{0x1F232, 0x1F23A}, Range{0x1F250, 0x1F251},
    Range{0x1F300, 0x1F64F}, Range{0x1F680, 0x1F6FF}, Range{0x1F7E0, 0x1F7EB},
    Range{0x1F90C, 0x1F9FF}, Range{0x1FA70, 0x1FAFF},
};

bool presentsAsEmoji(char32_t point)
{
    return std::any_of(kPresentation.begin(), kPresentation.end(),
                       [point](Range r) { return point >= r.first && point <= r.last; });
}

// A keycap such as "1️⃣" starts with a plain digit and passes only through the code points after
// it; the digit alone fails both tests.
bool isEmojiCluster(const QString &cluster)
{
    // Code points are needed here: most emoji take two UTF-16 units, and neither half would match
    // the table.
    const QList<uint> points = cluster.toUcs4();
    if (points.isEmpty())
        return false;
    if (presentsAsEmoji(points.first()))
        return true;
    return std::any_of(points.begin(), points.end(),
                       [](uint p) { return p == kVariationEmoji || p == kKeycap || p == kJoiner; });
}

} // namespace

QList<TextRun> emojiRuns(const QString &text)
{
    QList<TextRun> runs;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // toNextBoundary gives -1 after the last boundary, which ends the loop; an empty text yields
    // no runs.
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        if (isEmojiCluster(text.mid(start, end - start))) {
            // A cluster that begins where the last run ends extends it: "😀😀" gives one run {0, 4},
            // while the space in "😀 😀" keeps {0, 2} and {3, 2} apart.
            if (!runs.isEmpty() && runs.last().start + runs.last().length == start)
                runs.last().length += end - start;
            else
                runs.append({start, end - start});
        }
        start = end;
    }
    return runs;
}

QString emojiHtml(const QString &text)
{
    const auto escaped = [](const QString &plain) {
        // Escaping comes first; the other way round the inserted <br> would itself be escaped and
        // shown as text.
        return plain.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    };
    QString html;
    qsizetype at = 0;
    for (const TextRun &run : emojiRuns(text)) {
        html += escaped(text.mid(at, run.start - at));
        // Both values are filled in by one arg call, so a per cent sign in the text is not taken
        // for a place marker.
        html += QStringLiteral("<span style=\"font-family:'%1'\">%2</span>")
                    .arg(kEmojiFontFamily, escaped(text.mid(run.start, run.length)));
        at = run.start + run.length;
    }
    return html + escaped(text.mid(at));
}

// The edit is the parent and deletes the formatter with itself, so m_edit stays valid for the
// formatter's life.
EmojiLineFormatter::EmojiLineFormatter(QLineEdit *edit)
    : QObject(edit)
    , m_edit(edit)
{
    connect(edit, &QLineEdit::textChanged, this, &EmojiLineFormatter::apply);
    connect(edit, &QLineEdit::cursorPositionChanged, this, &EmojiLineFormatter::apply);
}

// Edits that hide their text, such as password fields, get no runs, so the formats do not reveal
// where emoji are.
void EmojiLineFormatter::apply()
{
    // A line edit takes character formats only through an input method event, whose ranges are
    // relative to the cursor; they are given again whenever the text or the cursor moves.
    const QList<TextRun> runs =
        m_edit->echoMode() == QLineEdit::Normal ? emojiRuns(m_edit->text()) : QList<TextRun>();
    // Stops only if there were no runs last time either. After the last emoji is deleted, one more
    // event with no formats has to clear the old ones.
    if (runs.isEmpty() && m_applied.isEmpty())
        return;
    m_applied = runs;
    QTextCharFormat emoji;
    emoji.setFontFamilies({kEmojiFontFamily});
    QList<QInputMethodEvent::Attribute> attributes;
    const int cursor = m_edit->cursorPosition();
    // With the run {5, 2} and the cursor at 7 the format starts at -2.
    for (const TextRun &run : runs)
        attributes.append(
            {QInputMethodEvent::TextFormat, int(run.start) - cursor, int(run.length), emoji});
    // The event carries neither composed nor committed text, only formats, so the content of the
    // edit stays as it is.
    QInputMethodEvent event(QString(), attributes);
    QCoreApplication::sendEvent(m_edit, &event);
}

} // namespace kiveta
