/*
 * Reads typed fields out of JSON objects for the record parsers. The keyed readers look the field
 * up through find, which rejects a container that is not an object, so even the optional ones can
 * throw. Byte fields share decodeBase64, and integerOrZero builds on optionalInteger.
 */
#include "app/crypto/json_fields.h"

#include "app/core/app_exceptions.h"

#include <cmath>

namespace kiveta::json_fields {

namespace {
const nlohmann::json *find(const nlohmann::json &object, const char *key)
{
    if (!object.is_object())
        throw FormatException(QStringLiteral("expected a JSON object"));
    const auto it = object.find(key);
    // Null means the key is absent; a JSON null yields a valid pointer, which callers must tell
    // apart themselves.
    return it == object.end() ? nullptr : &*it;
}

QByteArray decodeBase64(const std::string &text)
{
    // Without the abort flag Qt skips characters outside the alphabet, and damaged text would
    // decode to wrong bytes.
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw FormatException(QStringLiteral("invalid base64"));
    return std::move(*decoded);
}
} // namespace

bool isString(const nlohmann::json &object, const char *key)
{
    const auto *value = find(object, key);
    return value && value->is_string();
}

QString text(const nlohmann::json &object, const char *key, const QString &failure)
{
    const auto *value = find(object, key);
    if (!value || !value->is_string())
        throw FormatException(failure);
    return QString::fromStdString(value->get<std::string>());
}

QByteArray bytes(const nlohmann::json &object, const char *key, const QString &failure)
{
    const auto *value = find(object, key);
    if (!value || !value->is_string())
        throw FormatException(failure);
    // The caller's message covers an absent or non-string field; bad base64 is reported with
    // decodeBase64's own text.
    return decodeBase64(value->get<std::string>());
}

std::optional<QByteArray> optionalBytes(const nlohmann::json &object, const char *key)
{
    const auto *value = find(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    // An empty string gives an engaged optional with empty bytes, not std::nullopt.
    return decodeBase64(value->get<std::string>());
}

std::optional<QString> optionalText(const nlohmann::json &object, const char *key)
{
    const auto *value = find(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        throw FormatException(QStringLiteral("expected a string"));
    return QString::fromStdString(value->get<std::string>());
}

std::optional<qint64> optionalInteger(const nlohmann::json &object, const char *key)
{
    const auto *value = find(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (value->is_number_integer())
        return value->get<qint64>();
    if (value->is_number_float()) {
        // Truncation goes toward zero: 2.7 becomes 2 and -2.7 becomes -2.
        const double number = std::trunc(value->get<double>());
        // The limit lies just under the qint64 maximum of about 9.22e18; casting a double beyond
        // that range is undefined behaviour.
        if (!std::isfinite(number) || std::fabs(number) > 9.0e18)
            throw FormatException(QStringLiteral("number out of range"));
        return static_cast<qint64>(number);
    }
    throw FormatException(QStringLiteral("expected a number"));
}

qint64 integerOrZero(const nlohmann::json &object, const char *key)
{
    // Absent, null and a real 0 look alike to the caller; a wrong type still throws.
    return optionalInteger(object, key).value_or(0);
}

bool isTrue(const nlohmann::json &object, const char *key)
{
    const auto *value = find(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

QDateTime isoTime(const QString &text)
{
    // Text without a zone offset is taken as local time.
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        throw FormatException(QStringLiteral("invalid time"));
    return time;
}

} // namespace kiveta::json_fields
