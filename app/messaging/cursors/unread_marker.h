#pragma once
// Where the "new messages" marker goes when a chat is first opened on this device.

#include "app/model/message.h"

#include <QList>

#include <optional>

namespace kiveta {

// The seq after which the chat's unread messages begin, from the loaded messages and the
// group's counters; none unless the messages hold every seq from joinedAtSeq + 1 to messageSeq.
// Only plain messages count as unread.
std::optional<qint64> unreadMarkerSeq(const QList<Message> &messages,
                                      std::optional<qint64> joinedAtSeq,
                                      std::optional<qint64> messageCount,
                                      std::optional<qint64> messageSeq, qint64 readCount);

} // namespace kiveta
