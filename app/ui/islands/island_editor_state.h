#pragma once
// What the island editor holds while it is open: the name typed so far and the chosen emoji,
// started from the island being edited, and the dialog's title and save label. Nothing is stored
// here; the flow that opened the editor gets the result.

#include "app/chats/islands/chat_list_actions.h"
#include "app/chats/islands/island_layout.h"

#include <QString>

#include <optional>

namespace kiveta {

class IslandEditorDialogState
{
public:
    static constexpr int kNameLimit = 20;
    static inline const QString kNameHint = QStringLiteral("Название");
    static inline const QString kCancelText = QStringLiteral("Отмена");

    IslandEditorDialogState(std::optional<Island> current, std::optional<QString> dialogTitle);

    // At most kNameLimit characters as the user sees them: an emoji is one, however many code
    // units it takes.
    static bool fitsName(const QString &text);

    const QString &title() const { return m_title; }
    // "Сохранить" for an island being edited, "Завести" for a new one.
    const QString &saveLabel() const { return m_saveLabel; }

    const QString &name() const { return m_name; }
    void setName(QString name) { m_name = std::move(name); }
    const std::optional<QString> &emoji() const { return m_emoji; }
    // The emoji menu's answer: none (closed without one) keeps the emoji, an empty text clears it.
    void takeEmojiAnswer(const std::optional<QString> &answer);

    // The trimmed name and the emoji; none while the name is blank, and the editor stays open.
    std::optional<IslandEdit> save() const;

private:
    QString m_title;
    QString m_saveLabel;
    QString m_name;
    std::optional<QString> m_emoji;
};

} // namespace kiveta
