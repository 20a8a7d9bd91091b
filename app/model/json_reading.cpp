#include "app/model/json_reading.h"

#include "app/core/app_exceptions.h"

#include <cmath>
#include <limits>

namespace kiveta::json {

namespace {

[[noreturn]] void refuse(const char *key, const char *what)
{
    throw FormatException(QStringLiteral("\"%1\" %2").arg(QLatin1String(key), QLatin1String(what)));
}

} // namespace

const Json *member(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

QString stringOf(const Json &string)
{
    const auto &utf8 = string.get_ref<const std::string &>();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

qint64 truncatedInteger(const Json &number)
{
    if (number.is_number_unsigned()) {
        const auto value = number.get<std::uint64_t>();
        return value > std::uint64_t(std::numeric_limits<qint64>::max())
                   ? std::numeric_limits<qint64>::max()
                   : qint64(value);
    }
    if (number.is_number_integer())
        return number.get<qint64>();
    return truncatedInteger(number.get<double>());
}

qint64 truncatedInteger(double number)
{
    constexpr double kMin = -9223372036854775808.0; // -2^63
    const double whole = std::trunc(number);
    if (std::isnan(whole))
        return 0;
    if (whole <= kMin)
        return std::numeric_limits<qint64>::min();
    if (whole >= -kMin)
        return std::numeric_limits<qint64>::max();
    return qint64(whole);
}

int saturatedInt(qint64 value)
{
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return int(value);
}

std::optional<QString> optionalString(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        refuse(key, "is not a string");
    return stringOf(*value);
}

QString requiredString(const Json &object, const char *key)
{
    auto value = optionalString(object, key);
    if (!value)
        refuse(key, "is missing");
    return *value;
}

std::optional<qint64> optionalInteger(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        refuse(key, "is not a number");
    return truncatedInteger(*value);
}

qint64 requiredInteger(const Json &object, const char *key)
{
    const auto value = optionalInteger(object, key);
    if (!value)
        refuse(key, "is missing");
    return *value;
}

bool isTrue(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

} // namespace kiveta::json
