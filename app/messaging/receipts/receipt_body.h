#pragma once
// The plaintext a device seals to tell how far it has read a chat: UTF-8 JSON
// {"v": 1, "m": {topic key: seq}, "at": ISO-8601 UTC time}.

#include "app/core/local_time.h"
#include "app/messaging/cursors/cursor_json.h"

#include <QByteArray>

#include <optional>

namespace kiveta {

QByteArray encodeReceiptBody(const CursorMap &topics, Micros at);
// The topic map of a body, or none when it is not an object with "v" 1 and an object "m".
// Entries of "m" whose value is not a number are left out.
std::optional<CursorMap> readReceiptBody(const QByteArray &plaintext);

// "2026-12-31T09:15:02.123Z".
QString isoUtc(Micros at);

} // namespace kiveta
