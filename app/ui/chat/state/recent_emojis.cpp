/*
 * Reads the stored quick reactions and cleans them up, giving the fixed default list when none
 * remain.
 */
#include "app/ui/chat/state/recent_emojis.h"

#include "app/core/app_exceptions.h"

namespace kiveta {

const QStringList &defaultQuickReactions()
{
    static const QStringList reactions{
        QStringLiteral("👍"), QStringLiteral("\u2764\uFE0F"), QStringLiteral("😂"),
        QStringLiteral("😮"), QStringLiteral("😢")};
    return reactions;
}

QStringList loadRecentEmojis(Preferences &preferences)
{
    std::optional<QStringList> stored;
    try {
        stored = preferences.getStringList(kRecentEmojisKey);
    } catch (const FormatException &) {
        return defaultQuickReactions();
    }
    QStringList recent;
    for (const QString &emoji : stored.value_or(QStringList())) {
        // The check looks at what is already kept, so the first of two equal emojis holds its
        // place, and blanks and repeats use up none of the five places.
        if (!emoji.isEmpty() && !recent.contains(emoji) && recent.size() < kRecentEmojiCount)
            recent.append(emoji);
    }
    return recent.isEmpty() ? defaultQuickReactions() : recent;
}

} // namespace kiveta
