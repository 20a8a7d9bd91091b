#pragma once
// The plaintext of one message of a chat, as the native core encrypts it for the group and the
// stores keep it; message_body.h gives its byte form.

#include "app/model/format_span.h"
#include "app/model/mention_span.h"
#include "app/model/payload_kinds.h"

#include <QList>
#include <QString>

#include <optional>

namespace kiveta {

struct MessagePayload
{
    QString text{}; // span offsets count its UTF-16 code units
    std::optional<QString> sticker{};
    QList<AttachmentRecord> files{};
    std::optional<ReactionPayload> reaction{};
    std::optional<qint64> replyTo{}; // seq of the message replied to
    std::optional<EditPayload> edit{};
    QList<MentionSpan> mentions{};
    QList<FormatSpan> formats{};
    std::optional<LinkPreview> link{};
    std::optional<PlacePayload> place{};
    std::optional<TrackPayload> track{};
    std::optional<QString> topic{}; // empty or none: the default topic
    std::optional<TopicHint> topicHint{};
    std::optional<TopicOp> topicOp{};
    std::optional<PinPayload> pin{};
    bool service = false; // not shown as a bubble of its own

    // No text, files, reaction, edit, topic operation or pin; a sticker alone does not count.
    bool isEmpty() const;
    // Shown as a bubble: no reaction, edit, topic operation or pin, and not flagged service.
    bool isPlain() const;
    bool operator==(const MessagePayload &) const = default;
};

} // namespace kiveta
