#include "app/ui/islands/island_editor_state.h"

namespace kiveta {

IslandEditorDialogState::IslandEditorDialogState(std::optional<Island> current,
                                                 std::optional<QString> dialogTitle)
    : m_title(dialogTitle ? *dialogTitle
                          : current ? QStringLiteral("Остров") : QStringLiteral("Новый остров"))
    , m_saveLabel(current ? QStringLiteral("Сохранить") : QStringLiteral("Завести"))
    , m_name(current ? current->title.left(kNameLimit) : QString())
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
