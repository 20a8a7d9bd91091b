#pragma once
// Field readers for the server's JSON objects. Bytes travel as standard base64; numbers are
// truncated to integers. A required field of the wrong type throws FormatException with the
// caller's message, so each record keeps its own wording.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace kiveta::json_fields {

bool isString(const nlohmann::json &object, const char *key);
QString text(const nlohmann::json &object, const char *key, const QString &failure);
QByteArray bytes(const nlohmann::json &object, const char *key, const QString &failure);
// A string is decoded (and must be base64); any other value gives none.
std::optional<QByteArray> optionalBytes(const nlohmann::json &object, const char *key);
// Absent or null gives none; another non-string value fails the read.
std::optional<QString> optionalText(const nlohmann::json &object, const char *key);
// Absent or null gives none; a number is truncated; any other value fails the read.
std::optional<qint64> optionalInteger(const nlohmann::json &object, const char *key);
qint64 integerOrZero(const nlohmann::json &object, const char *key);
// True only for the JSON literal true.
bool isTrue(const nlohmann::json &object, const char *key);
QDateTime isoTime(const QString &text);

} // namespace kiveta::json_fields
