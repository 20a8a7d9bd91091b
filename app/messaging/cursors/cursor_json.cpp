/*
 * Converts cursor maps to and from the JSON text kept in preferences, and raises cursors in
 * memory. Reads pass through storedJsonObject, which turns a failed read into nullopt, and then
 * through cursorMapOf; writes pass through cursorJson and writeCursorJson. Nothing here puts
 * overlapping writes in order, so a caller that reads, edits and writes back has to do so inside a
 * write chain.
 */
#include "app/messaging/cursors/cursor_json.h"

#include "app/core/app_exceptions.h"

namespace kiveta {

bool moveCursorUp(CursorMap &cursors, const QString &key, qint64 seq)
{
    // Looking the key up, rather than taking a default of 0, keeps a missing cursor apart from one
    // at 0: a first cursor of 0 is inserted and counts as a move.
    const auto current = cursors.constFind(key);
    if (current != cursors.constEnd() && *current >= seq)
        return false;
    cursors.insert(key, seq);
    return true;
}

bool moveCursorsUp(CursorMap &cursors, const CursorMap &reached)
{
    bool moved = false;
    // The call stands left of the || so that it runs for every key; the other way round, the first
    // rise would skip the keys after it.
    for (auto it = reached.begin(); it != reached.end(); ++it)
        moved = moveCursorUp(cursors, it.key(), it.value()) || moved;
    return moved;
}

CursorMap cursorMapOf(const nlohmann::json &object)
{
    CursorMap cursors;
    for (const auto &[key, value] : object.items()) {
        if (value.is_number_integer())
            cursors.insert(QString::fromStdString(key), value.get<qint64>());
        else if (value.is_number_float())
            cursors.insert(QString::fromStdString(key), qint64(value.get<double>()));
    }
    return cursors;
}

std::optional<nlohmann::json> storedJsonObject(Preferences &preferences, const QString &key)
{
    std::optional<QString> text;
    try {
        text = preferences.getString(key);
    } catch (const FormatException &) {
        return std::nullopt;
    }
    if (!text)
        return std::nullopt;
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // test catches.
    auto parsed = nlohmann::json::parse(text->toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

CursorMap readCursorMap(Preferences &preferences, const QString &key)
{
    const auto object = storedJsonObject(preferences, key);
    return object ? cursorMapOf(*object) : CursorMap();
}

ChatCursorMaps readChatCursorMaps(Preferences &preferences, const QString &key)
{
    const auto object = storedJsonObject(preferences, key);
    ChatCursorMaps chats;
    if (!object)
        return chats;
    // A chat whose object holds no numbers still gets an entry, with an empty map.
    for (const auto &[chatId, value] : object->items())
        if (value.is_object())
            chats.insert(QString::fromStdString(chatId), cursorMapOf(value));
    return chats;
}

// The key and value are owned by the coroutine, but preferences is a reference and must live until
// the write has ended.
QCoro::Task<void> writeCursorJson(Preferences &preferences, QString key, nlohmann::json value)
{
    const QString text = QString::fromStdString(value.dump());
    try {
        co_await preferences.setString(key, text);
    } catch (const std::exception &) {
        // The previous value stays, as the store's readers expect of a refused write.
    }
}

nlohmann::json cursorJson(const CursorMap &cursors)
{
    nlohmann::json object = nlohmann::json::object();
    for (auto it = cursors.begin(); it != cursors.end(); ++it)
        object[it.key().toStdString()] = it.value();
    return object;
}

nlohmann::json cursorJson(const ChatCursorMaps &chats)
{
    nlohmann::json object = nlohmann::json::object();
    for (auto it = chats.begin(); it != chats.end(); ++it)
        object[it.key().toStdString()] = cursorJson(it.value());
    return object;
}

} // namespace kiveta
