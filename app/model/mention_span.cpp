/*
 * Converts a mention to and from its JSON object and hashes the same three fields that equality
 * compares, so equal mentions get equal hashes.
 */
#include "app/model/mention_span.h"

#include "app/model/json_reading.h"

namespace kiveta {

size_t qHash(const MentionSpan &span, size_t seed) noexcept
{
    return qHashMulti(seed, span.userId, span.at, span.len);
}

nlohmann::ordered_json mentionSpanToJson(const MentionSpan &span)
{
    // ordered_json keeps insertion order, so the keys come out exactly as assigned below.
    nlohmann::ordered_json object;
    object["userId"] = span.userId.toStdString();
    object["at"] = span.at;
    object["len"] = span.len;
    return object;
}

MentionSpan mentionSpanFromJson(const nlohmann::ordered_json &object)
{
    return MentionSpan{json::optionalString(object, "userId").value_or(QString()),
                       json::saturatedInt(json::optionalInteger(object, "at").value_or(0)),
                       json::saturatedInt(json::optionalInteger(object, "len").value_or(0))};
}

} // namespace kiveta
