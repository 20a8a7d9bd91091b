/*
 * Keeps two separate limits on a topic's name: fieldTakes limits typing by visible characters,
 * while save refuses by UTF-8 bytes and sets the too-long mark that a changed name clears.
 */
#include "app/ui/topics/topic_edit_state.h"

#include <QTextBoundaryFinder>

namespace kiveta {

namespace {

qsizetype characterCount(const QString &text)
{
    // Each boundary after the start ends one character, so an emoji of two UTF-16 units counts
    // once and an empty text gives 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

std::optional<QString> emojiOrNone(const std::optional<QString> &emoji)
{
    if (!emoji || emoji->isEmpty())
        return std::nullopt;
    return emoji;
}

} // namespace

TopicEditState::TopicEditState(const std::optional<TopicRecord> &topic)
    : m_title(topic ? QStringLiteral("Топик") : QStringLiteral("Новый топик"))
    , m_saveLabel(topic ? QStringLiteral("Сохранить") : QStringLiteral("Завести"))
    , m_name(topic ? topic->title : QString())
    , m_emoji(topic ? emojiOrNone(topic->emoji) : std::nullopt)
{}

bool TopicEditState::fieldTakes(const QString &before, const QString &after)
{
    const qsizetype count = characterCount(after);
    return count <= kFieldLimit || count <= characterCount(before);
}

void TopicEditState::setName(const QString &name)
{
    // The same text set again keeps the mark, as the refused name has not changed.
    if (name == m_name)
        return;
    m_name = name;
    m_tooLong = false;
}

void TopicEditState::takeEmojiAnswer(const std::optional<QString> &answer)
{
    if (answer)
        m_emoji = emojiOrNone(answer);
}

std::optional<TopicEditResult> TopicEditState::save()
{
    const QString title = m_name.trimmed();
    if (title.isEmpty())
        return std::nullopt;
    // Measured after trimming; exactly 160 bytes still pass.
    if (title.toUtf8().size() > kByteLimit) {
        m_tooLong = true;
        return std::nullopt;
    }
    return TopicEditResult{title, m_emoji};
}

} // namespace kiveta
