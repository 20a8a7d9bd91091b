#pragma once
// The island editor's emoji menu: a sheet with "Без смайлика" while an emoji is chosen, above a
// grid of emoji that marks the current one. Answers the emoji picked, the empty text for none,
// or none when the menu was closed otherwise.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace kiveta {

// The emoji the grid offers, in order.
const QStringList &islandEmojiChoices();

QCoro::Task<std::optional<QString>> pickIslandEmoji(QWidget *context,
                                                    std::optional<QString> current);

} // namespace kiveta
