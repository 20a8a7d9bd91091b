/*
 * Splits the text of an enum's member list at commas into trimmed names, each without one trailing
 * underscore, keeping the declared order that lookups by index rely on.
 */
#include "app/core/enum_names.h"

namespace kiveta::detail {

std::vector<QString> splitEnumList(std::string_view list)
{
    std::vector<QString> members;
    std::size_t start = 0;
    while (start <= list.size()) {
        // For "light, dark_" the pieces end at 5 and at 12, where npos is cut to the size; start
        // then becomes 13 and the loop stops.
        const std::size_t end = std::min(list.find(',', start), list.size());
        auto piece = QString::fromLatin1(list.data() + start, qsizetype(end - start)).trimmed();
        if (piece.endsWith(QLatin1Char('_')))
            piece.chop(1);
        if (!piece.isEmpty())
            members.push_back(piece);
        start = end + 1;
    }
    return members;
}

} // namespace kiveta::detail
