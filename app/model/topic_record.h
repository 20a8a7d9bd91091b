#pragma once
// One topic of a chat as shown.

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace kiveta {

struct TopicRecord
{
    QString id{};
    QString title{};
    std::optional<QString> emoji{};
    bool closed = false;
    bool hidden = false;

    bool operator==(const TopicRecord &) const = default;
};

// {"id", "title"}, then "emoji" when set, "closed": true and "hidden": true only when so.
nlohmann::ordered_json topicRecordToJson(const TopicRecord &topic);

} // namespace kiveta
