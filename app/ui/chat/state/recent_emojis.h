#pragma once
// The emojis the user reacted with last, newest first, offered first by the reaction picker.

#include "app/core/preferences.h"

#include <QStringList>

namespace kiveta {

inline const QString kRecentEmojisKey = QStringLiteral("recent_emojis");
inline constexpr qsizetype kRecentEmojiCount = 5;

// 👍, ❤️, 😂, 😮, 😢.
const QStringList &defaultQuickReactions();
// The stored list without repeats and at most five long; the default list when nothing usable
// is stored. Never fails and never empty.
QStringList loadRecentEmojis(Preferences &preferences);

} // namespace kiveta
