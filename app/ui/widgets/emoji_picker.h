#pragma once
// The emoji choice of the name editors, shown as a modal page: "Без смайлика" while an emoji is
// chosen, above a grid of emoji that marks the current one. Answers the emoji picked, the empty
// text for none, or none when the page was closed otherwise.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace kiveta {

inline const QString kNoEmojiText = QStringLiteral("Без смайлика");

// The emoji the grid offers, in order.
const QStringList &emojiChoices();

// The page is named `pageName` for screen readers.
QCoro::Task<std::optional<QString>> pickEmoji(QWidget *context, std::optional<QString> current,
                                              QString pageName);

} // namespace kiveta
