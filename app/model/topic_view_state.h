#pragma once
// Per field of a topic, the order number at which its current value was written. A snapshot
// carries these values from another device, so each is kept exactly as it was read.

#include <nlohmann/json.hpp>

#include <optional>

namespace kiveta {

struct TopicViewState
{
    std::optional<nlohmann::ordered_json> title{};
    std::optional<nlohmann::ordered_json> emoji{};
    std::optional<nlohmann::ordered_json> closed{};
    std::optional<nlohmann::ordered_json> hidden{};

    bool isEmpty() const { return !title && !emoji && !closed && !hidden; }
    bool operator==(const TopicViewState &) const = default;
};

// An object with the set fields only: "title", "emoji", "closed", "hidden".
nlohmann::ordered_json topicViewStateToJson(const TopicViewState &state);
// The four values of an object as they stand (absent means unset); anything but an object
// gives the empty state.
TopicViewState topicViewStateFromJson(const nlohmann::ordered_json &value);

} // namespace kiveta
