/*
 * Builds a topic screen's parameters from a copy of the parent's, so a field not reset here, such
 * as a service pointer, carries over unchanged.
 */
#include "app/ui/chat/state/chat_screen_params.h"

namespace kiveta {

ChatScreenParams ChatScreenParams::forTopic(GroupRecord current, QString topicId,
                                            std::optional<qint64> jumpTo) const
{
    ChatScreenParams params = *this;
    params.nested = true;
    params.initialView = std::move(topicId);
    params.jumpSeq = jumpTo;
    params.readCount.reset();
    params.unreadCount.reset();
    params.sharedPhotos = {};
    params.group = std::move(current);
    return params;
}

} // namespace kiveta
