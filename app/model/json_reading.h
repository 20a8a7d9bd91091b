#pragma once
// Readers of members of JSON objects as the message body and the chat records read them: JSON
// null counts as absent, numbers are truncated towards zero and saturate at the integer's
// range, and a present value of the wrong type throws FormatException.

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace kiveta::json {

using Json = nlohmann::ordered_json;

// The member, or nullptr when it is absent or null.
const Json *member(const Json &object, const char *key);

QString stringOf(const Json &string);
qint64 truncatedInteger(const Json &number);
qint64 truncatedInteger(double number);
int saturatedInt(qint64 value);

std::optional<QString> optionalString(const Json &object, const char *key);
QString requiredString(const Json &object, const char *key);
std::optional<qint64> optionalInteger(const Json &object, const char *key);
qint64 requiredInteger(const Json &object, const char *key);
// Only the JSON literal true.
bool isTrue(const Json &object, const char *key);

} // namespace kiveta::json
