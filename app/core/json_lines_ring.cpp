/*
 * Reads a file of JSON lines into objects and joins objects back into such text. A missing or
 * unopenable file reads as empty.
 */
#include "app/core/json_lines_ring.h"

namespace kiveta::detail {

std::vector<nlohmann::ordered_json> readJsonLines(const QString &path)
{
    std::vector<nlohmann::ordered_json> lines;
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return lines;
    // Invalid UTF-8 becomes U+FFFD, so one damaged byte costs at most its own line.
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QByteArray line = raw.trimmed().toUtf8();
        if (line.isEmpty())
            continue;
        // The last argument turns exceptions off, so a broken line comes back as discarded. Valid
        // JSON that is no object, such as 42, is dropped too.
        auto value = nlohmann::ordered_json::parse(line.begin(), line.end(), nullptr, false);
        if (value.is_discarded() || !value.is_object())
            continue;
        lines.push_back(std::move(value));
    }
    return lines;
}

QByteArray joinJsonLines(const std::vector<nlohmann::ordered_json> &lines)
{
    QByteArray out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i)
            out += '\n';
        // An indent of -1 keeps each record on one line, and replace writes U+FFFD for invalid
        // UTF-8 where the default handler would throw.
        out += QByteArray::fromStdString(
            lines[i].dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    }
    return out;
}

} // namespace kiveta::detail
