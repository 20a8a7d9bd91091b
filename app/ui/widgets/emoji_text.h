#pragma once
// Emoji in text: Qt falls back font by font per glyph, so a monochrome emoji of the text font
// would win over the colour font, and putting the colour font first would break digits and
// spaces. Only the emoji clusters themselves get the colour font.

#include <QList>
#include <QObject>
#include <QString>

class QLineEdit;

namespace kiveta {

inline const QString kEmojiFontFamily = QStringLiteral("Noto Color Emoji");

struct TextRun
{
    qsizetype start;
    qsizetype length;
    bool operator==(const TextRun &) const = default;
};

// The grapheme clusters of the text that are emoji, in order; spaces are never part of a run.
QList<TextRun> emojiRuns(const QString &text);

// The text as rich text for a label, with the emoji in the colour font.
QString emojiHtml(const QString &text);

// Keeps the emoji of a line edit in the colour font while its text changes.
class EmojiLineFormatter : public QObject
{
    Q_OBJECT
public:
    explicit EmojiLineFormatter(QLineEdit *edit);

private:
    void apply();

    QLineEdit *m_edit;
    QList<TextRun> m_applied;
};

} // namespace kiveta
