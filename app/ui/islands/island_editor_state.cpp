/*
 * Keeps the editor's values within their rules: a name is cut to the limit on the way in, an empty
 * emoji text becomes none, and a result exists only while the trimmed name is not empty.
 */
#include "app/ui/islands/island_editor_state.h"

#include <QTextBoundaryFinder>

namespace kiveta {

namespace {

// The text cut after `limit` grapheme clusters.
QString firstCharacters(const QString &text, int limit)
{
    // Counts clusters, cuts in code units: 21 palm emoji of two units each with a limit of 20 are
    // cut at position 40.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        if (++count == limit)
            return text.left(finder.position());
    }
    return text;
}

} // namespace

bool IslandEditorDialogState::fitsName(const QString &text)
{
    // The cut shortens a text only when it goes past the limit; exactly 20 characters come back
    // whole.
    return firstCharacters(text, kNameLimit).size() == text.size();
}

// A given title replaces the heading only; the save label depends on `current` alone.
IslandEditorDialogState::IslandEditorDialogState(std::optional<Island> current,
                                                 std::optional<QString> dialogTitle)
    : m_title(dialogTitle ? *dialogTitle
                          : current ? QStringLiteral("Остров") : QStringLiteral("Новый остров"))
    , m_saveLabel(current ? QStringLiteral("Сохранить") : QStringLiteral("Завести"))
    , m_name(current ? firstCharacters(current->title, kNameLimit) : QString())
    , m_emoji(current ? emojiOrNone(current->emoji) : std::nullopt)
{}

void IslandEditorDialogState::takeEmojiAnswer(const std::optional<QString> &answer)
{
    if (answer)
        m_emoji = emojiOrNone(answer);
}

std::optional<IslandEdit> IslandEditorDialogState::save() const
{
    const QString name = m_name.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    return IslandEdit{name, m_emoji};
}

} // namespace kiveta
