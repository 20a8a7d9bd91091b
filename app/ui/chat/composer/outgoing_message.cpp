/*
 * Turns composer content into the parts of an outgoing message without touching any state: each
 * function works only on its arguments. Trimming moves spans and mentions along with the text, the
 * topic functions choose where the message goes and describe that place, and the rest settle the
 * link preview, the emoji key and the bytes left for previews.
 */
#include "app/ui/chat/composer/outgoing_message.h"

#include "app/messaging/link_previews/link_preview.h"
#include "app/model/message_body.h"
#include "app/ui/chat/composer/composer_spans.h"

#include <algorithm>

namespace kiveta {

namespace {

constexpr qsizetype kPreviewBudgetCap = 32768;

} // namespace

ComposerContent trimComposer(const ComposerContent &content)
{
    const QString &text = content.text;
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    qsizetype start = 0;
    // Bounded by end, so a text of blanks only stops at 0 and gives an empty result.
    while (start < end && text[start].isSpace())
        ++start;
    const QString withoutTail = text.left(end);
    const QString trimmed = withoutTail.mid(start);
    // Each end in a step of its own: one edit over both ends would count as one change spanning
    // the whole text and drop every inline span.
    ComposerContent result;
    result.text = trimmed;
    result.formats = shiftFormatSpans(shiftFormatSpans(content.formats, withoutTail, text), trimmed,
                                      withoutTail);
    if (trimmed.isEmpty())
        return result;
    for (const MentionSpan &mention : content.mentions) {
        const MentionSpan moved{mention.userId, mention.at - int(start), mention.len};
        // Drops mentions that lost a character: after one leading blank is cut, a mention at 0
        // lands on -1.
        if (moved.at >= 0 && moved.at + moved.len <= trimmed.size())
            result.mentions.append(moved);
    }
    return result;
}

std::optional<QString> topicForNewMessage(const TopicChoice &choice)
{
    const auto orGeneral = [](const std::optional<QString> &id) -> std::optional<QString> {
        if (!id || id->isEmpty())
            return std::nullopt;
        return id;
    };
    // A nested topic screen wins even over a reply to a message from another topic.
    if (choice.nested && choice.currentView)
        return orGeneral(choice.currentView);
    if (choice.replyTarget) {
        const Message &replied = *choice.replyTarget;
        // The list's own assignment comes before the topic named in the payload, which counts only
        // when the seq is not listed.
        const auto known = choice.seqTopics.constFind(replied.seq);
        if (known != choice.seqTopics.cend())
            return orGeneral(*known);
        const std::optional<TopicRecord> own = choice.topics.topicById(replied.payload.topic);
        // A reply into a hidden or unknown topic goes to the general one.
        if (own && !own->hidden)
            return own->id;
        return std::nullopt;
    }
    return orGeneral(choice.currentView);
}

std::optional<TopicHint> topicHintFor(const TopicsState &topics, const std::optional<QString> &id)
{
    const std::optional<TopicRecord> topic = topics.topicById(id);
    if (!topic)
        return std::nullopt;
    return TopicHint{topic->title, topic->emoji};
}

std::optional<LinkPreview> linkPreviewFor(const QString &text,
                                          const std::optional<LinkPreview> &preview)
{
    if (!preview || preview->isEmpty())
        return std::nullopt;
    for (const LinkSegment &segment : extractLinks(text)) {
        if (segment.url && *segment.url == preview->url)
            return preview;
    }
    return std::nullopt;
}

QString animationKey(const QString &emoji)
{
    QStringList points;
    // Whole code points, not UTF-16 units: a surrogate pair gives one number.
    for (const char32_t point : emoji.toUcs4())
        points.append(QString::number(quint32(point), 16));
    return points.join(QLatin1Char('_'));
}

qsizetype previewBudgetPerAttachment(qsizetype encodedBytes, qsizetype count)
{
    if (count < 1)
        return 0;
    // Dividing first rounds down to whole groups of four bytes: 10 left give 6. The cap is for all
    // previews together, so four share 32768 as 8192 each. A payload over the limit can make this
    // negative.
    const qsizetype total =
        std::min(kPreviewBudgetCap, 3 * ((kMaxMessageBodyBytes - encodedBytes) / 4));
    return total / count;
}

} // namespace kiveta
