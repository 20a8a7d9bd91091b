#pragma once
// A formatting span over a message text: offsets and lengths in UTF-16 code units, as QString
// counts them. Spans are not checked against the text here; the message reader clamps them.

#include "app/core/app_enums.h"

#include <QHashFunctions>
#include <QList>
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

// The text as a preview may show it: each spoiler span, in order of position, becomes "•"
// repeated as often as its length, at most 8 times; a span overlapping the previous one starts
// at that one's end. Positions count UTF-16 code units.
QString maskSpoilers(const QString &text, const QList<FormatSpan> &formats);

} // namespace kiveta
