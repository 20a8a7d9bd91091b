/*
 * Two tests over the payload's optional parts; an unflagged sticker-only payload passes both.
 */
#include "app/model/message_payload.h"

namespace kiveta {

bool MessagePayload::isEmpty() const
{
    return text.isEmpty() && files.isEmpty() && !reaction && !edit && !topicOp && !pin;
}

bool MessagePayload::isPlain() const
{
    return !reaction && !edit && !topicOp && !pin && !service;
}

} // namespace kiveta
