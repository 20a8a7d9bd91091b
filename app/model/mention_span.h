#pragma once
// A mention of a person inside a message text, in UTF-16 code units like FormatSpan.

#include <QHashFunctions>
#include <QString>
#include <nlohmann/json.hpp>

namespace kiveta {

struct MentionSpan
{
    QString userId{};
    int at = 0;
    int len = 0;

    bool operator==(const MentionSpan &) const = default;
};

size_t qHash(const MentionSpan &span, size_t seed = 0) noexcept;

// Always all three keys: "userId", "at", "len".
nlohmann::ordered_json mentionSpanToJson(const MentionSpan &span);
// Missing values read as empty or 0; a value of the wrong type throws FormatException.
MentionSpan mentionSpanFromJson(const nlohmann::ordered_json &object);

} // namespace kiveta
