/*
 * Writes a topic as an ordered JSON object whose reader must take a missing "emoji", "closed" or
 * "hidden" as unset or false.
 */
#include "app/model/topic_record.h"

namespace kiveta {

nlohmann::ordered_json topicRecordToJson(const TopicRecord &topic)
{
    nlohmann::ordered_json object;
    object["id"] = topic.id.toStdString();
    object["title"] = topic.title.toStdString();
    if (topic.emoji)
        object["emoji"] = topic.emoji->toStdString();
    if (topic.closed)
        object["closed"] = true;
    if (topic.hidden)
        object["hidden"] = true;
    return object;
}

} // namespace kiveta
