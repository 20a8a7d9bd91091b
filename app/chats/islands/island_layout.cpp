/*
 * Finds islands and chats in a layout, turns the layout into JSON and back, and makes island ids.
 * Reading and writing mirror each other: toJson leaves out flags that are false and emojis that
 * are none, and fromJson gives absent ones the same defaults. Reading passes over misshapen
 * elements one at a time, so one bad island does not cost the rest. A chat refers to its island by
 * id alone, and nothing here forces that island to exist, so islandOfChat checks it at lookup.
 */
#include "app/chats/islands/island_layout.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <algorithm>
#include <utility>

namespace kiveta {

namespace {

using Json = nlohmann::ordered_json;

// The value must already be known to be a string, since get throws on another type; the callers
// check first.
QString textOf(const Json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

// A non-empty text, else none.
std::optional<QString> emojiField(const Json &object)
{
    const auto it = object.find("emoji");
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return emojiOrNone(textOf(*it));
}

// Only a real JSON true counts: a missing field, or a text such as "yes", reads as false.
bool flag(const Json &object, const char *name)
{
    const auto it = object.find(name);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

void note(QStringList *skipped, const QString &text)
{
    if (skipped)
        skipped->append(text);
}

// The id must be a non-empty text, because chats refer to it; the title must be a text but may be
// empty. So {"id":"a","title":""} is an island, while {"id":"b","title":5} is not.
std::optional<Island> islandFrom(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto id = value.find("id");
    const auto title = value.find("title");
    if (id == value.end() || !id->is_string() || id->get<std::string>().empty() ||
        title == value.end() || !title->is_string())
        return std::nullopt;
    return Island{textOf(*id), textOf(*title), emojiField(value), flag(value, "collapsed"),
                  flag(value, "solo")};
}

} // namespace

std::optional<QString> emojiOrNone(std::optional<QString> emoji)
{
    // Folding an empty text into none gives "no emoji" a single form, so layouts compare equal
    // whichever way it was given.
    if (emoji && emoji->isEmpty())
        return std::nullopt;
    return emoji;
}

Island Island::withTitle(QString newTitle, std::optional<QString> newEmoji) const
{
    Island changed = *this;
    changed.title = std::move(newTitle);
    // The outer optional says whether to touch the emoji at all, the text inside what to set: none
    // skips this step, an empty text goes in and comes out as none.
    if (newEmoji)
        changed.emoji = emojiOrNone(std::move(newEmoji));
    return changed;
}

const Island *IslandLayout::islandById(const QString &id) const
{
    // Ids are not checked for duplicates on reading; the first match in display order wins. The
    // pointer leads into the list and lasts only until the list changes.
    const auto it = std::find_if(islands.cbegin(), islands.cend(),
                                 [&id](const Island &island) { return island.id == id; });
    return it == islands.cend() ? nullptr : &*it;
}

const Island *IslandLayout::soloIsland() const
{
    const auto it = std::find_if(islands.cbegin(), islands.cend(),
                                 [](const Island &island) { return island.solo; });
    return it == islands.cend() ? nullptr : &*it;
}

std::optional<QString> IslandLayout::islandOfChat(const QString &chatId) const
{
    const QString *island = chats.find(chatId);
    // An entry may name an island that is gone; such a chat counts as being in none, though its
    // entry stays in the map.
    if (!island || !islandById(*island))
        return std::nullopt;
    return *island;
}

qsizetype IslandLayout::userIslandCount() const
{
    // The solo island takes no place under the limit, so a full layout can hold 11 islands: 10
    // counted here and the solo one.
    return std::count_if(islands.cbegin(), islands.cend(),
                         [](const Island &island) { return !island.solo; });
}

bool IslandLayout::islandLimitReached() const
{
    return userIslandCount() >= kIslandLimit;
}

Json IslandLayout::toJson(bool withCollapsed) const
{
    Json list = Json::array();
    for (const Island &island : islands) {
        Json object = Json::object();
        object["id"] = island.id.toStdString();
        object["title"] = island.title.toStdString();
        // The optional fields are written only when set, which keeps the text short and matches
        // the defaults used on reading.
        if (island.emoji)
            object["emoji"] = island.emoji->toStdString();
        if (withCollapsed && island.collapsed)
            object["collapsed"] = true;
        if (island.solo)
            object["solo"] = true;
        list.push_back(std::move(object));
    }
    Json chatMap = Json::object();
    for (const auto &[chatId, islandId] : chats)
        chatMap[chatId.toStdString()] = islandId.toStdString();
    Json json = Json::object();
    json["islands"] = std::move(list);
    json["chats"] = std::move(chatMap);
    // Unlike the islands and chats, which are written even when empty, this key appears only when
    // there is something in it. An empty layout gives {"islands":[],"chats":{}}.
    if (!soloChats.isEmpty()) {
        Json solo = Json::object();
        for (const auto &[chatId, entry] : soloChats) {
            Json object = Json::object();
            object["title"] = entry.title.toStdString();
            if (entry.emoji)
                object["emoji"] = entry.emoji->toStdString();
            solo[chatId.toStdString()] = std::move(object);
        }
        json["soloChats"] = std::move(solo);
    }
    return json;
}

IslandLayout IslandLayout::fromJson(const Json &json, QStringList *skipped)
{
    IslandLayout layout;
    if (!json.is_object()) {
        // Null stands for no layout and passes silently; a number, text or array is noted as
        // skipped. Both give the empty layout.
        if (!json.is_null())
            note(skipped, QStringLiteral("острова не объект"));
        return layout;
    }
    const auto islands = json.find("islands");
    if (islands != json.end() && islands->is_array()) {
        // Becomes true at the first solo island. The exchange below returns the old value, so the
        // first one gets false and is kept, and a later one gets true and is dropped without a
        // note. Other islands never reach the exchange.
        bool soloSeen = false;
        for (const Json &element : *islands) {
            std::optional<Island> island = islandFrom(element);
            if (!island) {
                note(skipped, QStringLiteral("остров без идентификатора или названия"));
                continue;
            }
            // Only the first solo island counts.
            if (island->solo && std::exchange(soloSeen, true))
                continue;
            layout.islands.append(std::move(*island));
        }
    }
    const auto chats = json.find("chats");
    if (chats != json.end() && chats->is_object()) {
        // The island id is not compared with the islands read above, so an entry for a missing
        // island survives.
        for (const auto &[chatId, islandId] : chats->items()) {
            if (islandId.is_string())
                layout.chats.insert(QString::fromStdString(chatId), textOf(islandId));
            else
                note(skipped, QStringLiteral("остров чата не текст"));
        }
    }
    const auto solo = json.find("soloChats");
    if (solo != json.end() && solo->is_object()) {
        for (const auto &[chatId, value] : solo->items()) {
            // The order of the checks matters: the title is looked up only in an object that has
            // it, and read as text only when it is one.
            const bool titled = value.is_object() && value.contains("title") &&
                                value["title"].is_string() &&
                                !value["title"].get<std::string>().empty();
            if (!titled) {
                note(skipped, QStringLiteral("чат для себя без названия"));
                continue;
            }
            layout.soloChats.insert(QString::fromStdString(chatId),
                                    SoloChatEntry{textOf(value["title"]), emojiField(value)});
        }
    }
    return layout;
}

QString newIslandId()
{
    // Six bytes are 48 bits, which is exactly eight base64 characters of 6 bits. The buffer starts
    // uninitialized, so the loop must fill each byte before it is encoded.
    QByteArray bytes(6, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace kiveta
