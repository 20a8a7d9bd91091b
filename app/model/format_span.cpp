#include "app/model/format_span.h"

#include <algorithm>

#include "app/model/json_reading.h"

namespace kiveta {

QString FormatSpan::text() const
{
    return QStringLiteral("%1(%2, %3)").arg(memberName(style)).arg(at).arg(len);
}

size_t qHash(const FormatSpan &span, size_t seed) noexcept
{
    return qHashMulti(seed, span.at, span.len, int(span.style));
}

nlohmann::ordered_json formatSpanToJson(const FormatSpan &span)
{
    nlohmann::ordered_json object;
    object["at"] = span.at;
    object["len"] = span.len;
    object["style"] = memberName(span.style).toStdString();
    return object;
}

std::optional<FormatSpan> formatSpanFromJson(const nlohmann::ordered_json &object)
{
    const auto style =
        enumFromName<FormatStyle>(json::optionalString(object, "style").value_or(QString()));
    const qint64 at = json::optionalInteger(object, "at").value_or(0);
    const qint64 len = json::optionalInteger(object, "len").value_or(0);
    if (!style)
        return std::nullopt;
    return FormatSpan{json::saturatedInt(at), json::saturatedInt(len), *style};
}

QString maskSpoilers(const QString &text, const QList<FormatSpan> &formats)
{
    QList<FormatSpan> spoilers;
    for (const FormatSpan &span : formats) {
        if (span.style == FormatStyle::spoiler)
            spoilers.append(span);
    }
    if (spoilers.isEmpty())
        return text;
    std::stable_sort(spoilers.begin(), spoilers.end(),
                     [](const FormatSpan &a, const FormatSpan &b) { return a.at < b.at; });
    QString masked;
    qsizetype done = 0;
    for (const FormatSpan &span : spoilers) {
        const qsizetype from = std::clamp<qsizetype>(span.at, done, text.size());
        const qsizetype to =
            std::clamp<qsizetype>(qsizetype(span.at) + qsizetype(span.len), from, text.size());
        if (to == from)
            continue;
        masked += text.mid(done, from - done);
        masked += QString(std::min<qsizetype>(to - from, 8), QChar(0x2022));
        done = to;
    }
    return masked + text.mid(done);
}

} // namespace kiveta
