/*
 * Converts a topic's per-field order values to and from JSON through one table of keys and member
 * pointers, so reading and writing cannot disagree on a key.
 */
#include "app/model/topic_view_state.h"

namespace kiveta {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::pair<const char *, std::optional<Json> TopicViewState::*> kFields[] = {
    {"title", &TopicViewState::title},
    {"emoji", &TopicViewState::emoji},
    {"closed", &TopicViewState::closed},
    {"hidden", &TopicViewState::hidden},
};

} // namespace

Json topicViewStateToJson(const TopicViewState &state)
{
    // Made an object at once, so a state with no field set gives {} and not null.
    Json object = Json::object();
    for (const auto &[key, field] : kFields) {
        if (state.*field)
            object[key] = *(state.*field);
    }
    return object;
}

TopicViewState topicViewStateFromJson(const Json &value)
{
    TopicViewState state;
    if (!value.is_object())
        return state;
    for (const auto &[key, field] : kFields) {
        const auto it = value.find(key);
        // No type check: a null member still counts as set.
        if (it != value.end())
            state.*field = *it;
    }
    return state;
}

} // namespace kiveta
