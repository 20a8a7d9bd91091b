#pragma once
// The JSON text form of the cursor preferences, read tolerantly: what does not have the
// expected shape is left out, and a value that does not read at all gives the empty map. A
// cursor only ever moves up.

#include "app/core/preferences.h"

#include <QMap>
#include <QString>

#include <optional>

namespace kiveta {

// Key (chat id or topic key) to seq.
using CursorMap = QMap<QString, qint64>;
// Chat id to its topic cursors.
using ChatCursorMaps = QMap<QString, CursorMap>;

// Moves the key's cursor up to seq unless it stands there or further already; gives whether it
// moved.
bool moveCursorUp(CursorMap &cursors, const QString &key, qint64 seq);
// Moves each cursor of `cursors` up to its seq in `reached`; gives whether any moved.
bool moveCursorsUp(CursorMap &cursors, const CursorMap &reached);
// The numeric entries of a JSON object (a fractional seq is cut to a whole one).
CursorMap cursorMapOf(const nlohmann::json &object);
// The stored JSON object; none when the value is missing, of another kind or not an object.
std::optional<nlohmann::json> storedJsonObject(Preferences &preferences, const QString &key);
CursorMap readCursorMap(Preferences &preferences, const QString &key);
ChatCursorMaps readChatCursorMaps(Preferences &preferences, const QString &key);
// Write failures are left out: the previous value stays.
QCoro::Task<void> writeCursorJson(Preferences &preferences, QString key, nlohmann::json value);
nlohmann::json cursorJson(const CursorMap &cursors);
nlohmann::json cursorJson(const ChatCursorMaps &chats);

} // namespace kiveta
