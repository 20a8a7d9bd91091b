#pragma once
// Names and text forms of the application's enumerations. KIVETA_ENUM declares an enum class
// together with its member names, so a name is written once; the text form is the
// enumeration's name, a point and the member's name ("SessionEnd.expired").

#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>
#include <vector>

namespace kiveta {

template <typename E>
struct EnumNames;

namespace detail {
std::vector<QString> splitEnumList(std::string_view list);

template <typename E>
const std::vector<QString> &enumMembers()
{
    static const std::vector<QString> members = splitEnumList(EnumNames<E>::list);
    return members;
}
} // namespace detail

template <typename E>
QString memberName(E value)
{
    const auto &members = detail::enumMembers<E>();
    const auto index = static_cast<std::size_t>(value);
    return index < members.size() ? members[index] : QString();
}

template <typename E>
QString enumText(E value)
{
    return QString::fromLatin1(EnumNames<E>::type.data(), qsizetype(EnumNames<E>::type.size())) +
           QLatin1Char('.') + memberName(value);
}

template <typename E>
std::optional<E> enumFromName(QStringView name)
{
    const auto &members = detail::enumMembers<E>();
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (members[i] == name)
            return static_cast<E>(i);
    }
    return std::nullopt;
}

// Members in declared order; also the position the native core uses for error enumerations.
template <typename E>
std::optional<E> enumFromIndex(qint64 index)
{
    if (index < 0 || index >= qint64(detail::enumMembers<E>().size()))
        return std::nullopt;
    return static_cast<E>(index);
}

template <typename E>
std::size_t enumCount()
{
    return detail::enumMembers<E>().size();
}

} // namespace kiveta

// KIVETA_ENUM_NAMED gives the enumeration a text name other than its C++ name.
#define KIVETA_ENUM_NAMED(Name, TextName, ...)                                                    \
    enum class Name { __VA_ARGS__ };                                                               \
    template <>                                                                                    \
    struct EnumNames<Name>                                                                         \
    {                                                                                              \
        static constexpr std::string_view type = TextName;                                         \
        static constexpr std::string_view list = #__VA_ARGS__;                                     \
    }
#define KIVETA_ENUM(Name, ...) KIVETA_ENUM_NAMED(Name, #Name, __VA_ARGS__)
