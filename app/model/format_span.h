#pragma once
// A formatting span over a message text: offsets and lengths in UTF-16 code units, as QString
// counts them. Spans are not checked against the text here; the message reader clamps them.

#include "app/core/app_enums.h"

#include <QHashFunctions>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace kiveta {

struct FormatSpan
{
    int at = 0;
    int len = 0;
    FormatStyle style = FormatStyle::bold;

    // "bold(3, 5)".
    QString text() const;
    bool operator==(const FormatSpan &) const = default;
};

size_t qHash(const FormatSpan &span, size_t seed = 0) noexcept;

// {"at", "len", "style": the member name}.
nlohmann::ordered_json formatSpanToJson(const FormatSpan &span);
// None for a style name FormatStyle does not list (exact case); a value of the wrong type
// throws FormatException.
std::optional<FormatSpan> formatSpanFromJson(const nlohmann::ordered_json &object);

} // namespace kiveta
