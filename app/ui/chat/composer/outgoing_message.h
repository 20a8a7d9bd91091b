#pragma once
// The pure steps of building a message from the composer: the trimmed text with its spans, the
// topic a new message goes to, the link preview that still applies, the key of an animated
// emoji and the room left for attachment previews in the payload.

#include "app/chats/topics_state.h"
#include "app/model/format_span.h"
#include "app/model/mention_span.h"
#include "app/model/message.h"
#include "app/model/payload_kinds.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace kiveta {

struct ComposerContent
{
    QString text{};
    QList<FormatSpan> formats{};
    QList<MentionSpan> mentions{};

    bool operator==(const ComposerContent &) const = default;
};

// White space cut at both ends; the spans stay on the characters they covered, a mention that
// reached into the cut blanks is dropped, and an empty text keeps no mention.
ComposerContent trimComposer(const ComposerContent &content);

struct TopicChoice
{
    bool nested = false;
    // none: all messages; the empty id: the general topic.
    std::optional<QString> currentView{};
    std::optional<Message> replyTarget{};
    TopicsState topics{};
    // The topic of each loaded message by seq, as the list assigns them.
    QHash<qint64, QString> seqTopics{};
};

// None for the general topic. A reply goes where the replied message is; otherwise the message
// goes to the topic on screen.
std::optional<QString> topicForNewMessage(const TopicChoice &choice);
// None when the topic is not known.
std::optional<TopicHint> topicHintFor(const TopicsState &topics, const std::optional<QString> &id);

// The preview when it says something and its address is still one of the text's links.
std::optional<LinkPreview> linkPreviewFor(const QString &text,
                                          const std::optional<LinkPreview> &preview);

// The emoji's code points in lower-case hexadecimal joined by "_": "1f44d_1f3fb".
QString animationKey(const QString &emoji);

// The bytes each of `count` previews may take beside a payload that encodes to `encodedBytes`
// without them; below 1 there is no room.
qsizetype previewBudgetPerAttachment(qsizetype encodedBytes, qsizetype count);

} // namespace kiveta
