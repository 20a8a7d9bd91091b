#pragma once
// What the topic dialog holds while it is open: the name typed so far, the chosen emoji and
// whether the last save was refused as too long. Started from the topic being edited, or empty
// for a new one; the chat screen that opened the dialog gets the result.

#include "app/model/topic_record.h"

#include <QString>

#include <optional>

namespace kiveta {

struct TopicEditResult
{
    QString title{}; // trimmed, never empty
    std::optional<QString> emoji{};

    bool operator==(const TopicEditResult &) const = default;
};

class TopicEditState
{
public:
    // The field takes this many characters as the user sees them (an emoji is one)...
    static constexpr int kFieldLimit = 80;
    // ...and the saved name this many bytes of UTF-8.
    static constexpr int kByteLimit = 160;
    static inline const QString kNameLabel = QStringLiteral("Название");
    static inline const QString kTooLongText = QStringLiteral("Слишком длинное название");
    static inline const QString kCancelText = QStringLiteral("Отмена");

    explicit TopicEditState(const std::optional<TopicRecord> &topic);

    // Whether the field takes an edit from `before` to `after`: up to kFieldLimit, or no longer
    // than before, so a longer title that came from elsewhere can still be shortened.
    static bool fieldTakes(const QString &before, const QString &after);

    // "Топик" for a topic being edited, "Новый топик" for a new one.
    const QString &title() const { return m_title; }
    // "Сохранить" or "Завести".
    const QString &saveLabel() const { return m_saveLabel; }

    const QString &name() const { return m_name; }
    // Any change of the text takes the too-long mark away.
    void setName(const QString &name);
    const std::optional<QString> &emoji() const { return m_emoji; }
    // The picker's answer: none keeps the emoji, an empty text clears it.
    void takeEmojiAnswer(const std::optional<QString> &answer);
    bool tooLong() const { return m_tooLong; }

    // The trimmed name and the emoji. None for a blank name (nothing else happens) and for a name
    // over kByteLimit bytes, which sets the too-long mark.
    std::optional<TopicEditResult> save();

private:
    QString m_title;
    QString m_saveLabel;
    QString m_name;
    std::optional<QString> m_emoji;
    bool m_tooLong = false;
};

} // namespace kiveta
