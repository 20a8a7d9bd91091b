/*
 * Turns a layout into ordered JSON and back, wraps that JSON as a blob, and puts JSON values into
 * a form where key order does not matter. Encoding runs toJson, dumps the text and puts the format
 * byte in front. Decoding checks the byte, the UTF-8 and the JSON in turn and gives up on the
 * whole blob if one of them fails; only then does fromJson hand the object to one reader per key.
 * From there on bad elements are dropped singly, with a line of text added to the caller's
 * optional list.
 */
#include "app/chats/layout/chat_layout.h"

#include <QStringDecoder>

#include <algorithm>
#include <vector>

namespace kiveta {

namespace {

using Json = nlohmann::ordered_json;

// The readers pass their list on unchecked, so a null one has to be harmless here.
void note(QStringList *skipped, const QString &text)
{
    if (skipped)
        skipped->append(text);
}

// Keeps the order of ids(), so the order of pinned chats travels with them.
Json idList(const ChatIdSet &set)
{
    Json list = Json::array();
    for (const QString &id : set.ids())
        list.push_back(id.toStdString());
    return list;
}

// A missing key is an empty set without a note, a value that is no array is an empty set with one
// note, and an element that is no text costs only itself: ["c1",7,"c2"] gives c1 and c2 and one
// note.
ChatIdSet idSet(const Json &json, const char *key, QStringList *skipped)
{
    ChatIdSet set;
    const auto it = json.find(key);
    if (it == json.end())
        return set;
    if (!it->is_array()) {
        note(skipped, QStringLiteral("%1: не список").arg(QLatin1String(key)));
        return set;
    }
    for (const Json &element : *it) {
        if (element.is_string())
            set.add(QString::fromStdString(element.get<std::string>()));
        else
            note(skipped,
                 QStringLiteral("%1: идентификатор чата не текст").arg(QLatin1String(key)));
    }
    return set;
}

Json jsonOf(const JsonMap &map)
{
    Json object = Json::object();
    for (const auto &[key, value] : map)
        object[key.toStdString()] = value;
    return object;
}

// The pointer leads into json and lives no longer than it. A missing key and a value of another
// kind both give null, so callers read either as empty without a note.
const Json *objectAt(const Json &json, const char *key)
{
    const auto it = json.find(key);
    return it != json.end() && it->is_object() ? &*it : nullptr;
}

bool isBlank(const std::string &text)
{
    return QString::fromStdString(text).trimmed().isEmpty();
}

// Keeps the whole draft object, not just its text. A blank text is dropped without a note, since
// it is well formed and merely has nothing to keep.
JsonMap draftsOf(const Json &json, QStringList *skipped)
{
    JsonMap drafts;
    if (const Json *object = objectAt(json, "drafts")) {
        for (const auto &[chatId, draft] : object->items()) {
            // The order of the tests matters: operator[] on a const object needs the key to exist,
            // so contains has to come first.
            const bool readable =
                draft.is_object() && draft.contains("text") && draft["text"].is_string();
            if (!readable)
                note(skipped, QStringLiteral("черновик без текста"));
            else if (!isBlank(draft["text"].get<std::string>()))
                drafts.insert(QString::fromStdString(chatId), draft);
        }
    }
    return drafts;
}

// What the trusted identities' store can merge: an object whose "identity" is a text and whose
// "generation", when present, is a number.
JsonMap trustedOf(const Json &json, QStringList *skipped)
{
    JsonMap trusted;
    if (const Json *object = objectAt(json, "trusted")) {
        for (const auto &[userId, identity] : object->items()) {
            // A missing "generation" passes, but one given as text, such as "2", rejects the
            // identity.
            const bool readable =
                identity.is_object() && identity.contains("identity") &&
                identity["identity"].is_string() &&
                (!identity.contains("generation") || identity["generation"].is_number());
            if (readable)
                trusted.insert(QString::fromStdString(userId), identity);
            else
                note(skipped, QStringLiteral("доверенный ключ без ключа или поколения"));
        }
    }
    return trusted;
}

// Counts written as floating point are accepted and cut toward zero, so 3.9 becomes 3; a text such
// as "twelve" is noted and skipped.
OrderedMap<qint64> hiddenOf(const Json &json, QStringList *skipped)
{
    OrderedMap<qint64> hidden;
    if (const Json *object = objectAt(json, "hidden")) {
        for (const auto &[chatId, count] : object->items()) {
            if (count.is_number_integer())
                hidden.insert(QString::fromStdString(chatId), count.get<qint64>());
            else if (count.is_number_float())
                hidden.insert(QString::fromStdString(chatId), qint64(count.get<double>()));
            else
                note(skipped, QStringLiteral("скрытый чат без числа"));
        }
    }
    return hidden;
}

// Entries {"n": text or null, "t": integer}; a missing "n" is null.
Json namesOf(const Json &json, QStringList *skipped)
{
    // Unlike the readers built on objectAt, this one notes a "names" value that is not an object.
    Json names = Json::object();
    const auto it = json.find("names");
    if (it == json.end())
        return names;
    if (!it->is_object()) {
        note(skipped, QStringLiteral("имена: не объект"));
        return names;
    }
    for (const auto &[userId, entry] : it->items()) {
        const bool readable =
            entry.is_object() && entry.contains("t") && entry["t"].is_number() &&
            (!entry.contains("n") || entry["n"].is_string() || entry["n"].is_null());
        if (!readable) {
            note(skipped, QStringLiteral("имя без времени"));
            continue;
        }
        // Built afresh instead of copied, so fields other than "n" and "t" are dropped and the two
        // stand in a fixed order.
        Json name = Json::object();
        name["n"] = entry.contains("n") ? entry["n"] : Json();
        // A fractional time is cut to an integer: 6.5 is stored as 6.
        name["t"] = entry["t"].is_number_integer() ? entry["t"].get<qint64>()
                                                   : qint64(entry["t"].get<double>());
        names[userId] = std::move(name);
    }
    return names;
}

} // namespace

bool ChatLayout::isEmpty() const
{
    return islands.isEmpty() && pinnedMuted.pinned.isEmpty() && pinnedMuted.muted.isEmpty() &&
           drafts.isEmpty() && hidden.isEmpty() && trusted.isEmpty() && names.empty();
}

// The layout base is stored in this form; the original keeps its drafts.
ChatLayout ChatLayout::withoutDrafts() const
{
    ChatLayout copy = *this;
    copy.drafts = {};
    return copy;
}

Json ChatLayout::hiddenJson() const
{
    Json object = Json::object();
    for (const auto &[chatId, count] : hidden)
        object[chatId.toStdString()] = count;
    return object;
}

Json ChatLayout::trustedJson() const
{
    return jsonOf(trusted);
}

// Writes all seven keys even when their values are empty. Blank drafts are not filtered here: they
// go into the text and draftsOf drops them on the way back.
Json ChatLayout::toJson() const
{
    Json json = Json::object();
    // With false the collapsed flags stay out of the JSON.
    json["islands"] = islands.toJson(false);
    json["pinned"] = idList(pinnedMuted.pinned);
    json["muted"] = idList(pinnedMuted.muted);
    json["drafts"] = jsonOf(drafts);
    json["hidden"] = hiddenJson();
    json["trusted"] = trustedJson();
    json["names"] = names;
    return json;
}

// A value that is no object gives an empty layout without a note, so a caller that must tell this
// from a truly empty layout has to check first, as decodeLayoutBlob does.
ChatLayout ChatLayout::fromJson(const Json &json, QStringList *skipped)
{
    ChatLayout layout;
    if (!json.is_object())
        return layout;
    const auto islands = json.find("islands");
    if (islands != json.end())
        layout.islands = IslandLayout::fromJson(*islands, skipped);
    layout.pinnedMuted.pinned = idSet(json, "pinned", skipped);
    layout.pinnedMuted.muted = idSet(json, "muted", skipped);
    layout.drafts = draftsOf(json, skipped);
    layout.trusted = trustedOf(json, skipped);
    layout.names = namesOf(json, skipped);
    layout.hidden = hiddenOf(json, skipped);
    return layout;
}

QByteArray encodeLayoutBlob(const ChatLayout &layout)
{
    // Compact, with non-ASCII characters left as UTF-8. The replace handler puts U+FFFD in place
    // of invalid UTF-8, where the default handler would throw.
    const std::string text =
        layout.toJson().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    QByteArray blob;
    blob.reserve(qsizetype(text.size()) + 1);
    blob.append(ChatLayout::kFormatByte);
    blob.append(text.data(), qsizetype(text.size()));
    return blob;
}

std::optional<ChatLayout> decodeLayoutBlob(const QByteArray &bytes, QStringList *skipped)
{
    // The empty check has to come first, because front() needs at least one byte.
    if (bytes.isEmpty() || bytes.front() != ChatLayout::kFormatByte)
        return std::nullopt;
    const QByteArray body = bytes.mid(1);
    // Stateless makes a sequence cut off at the end an error; otherwise the decoder would hold it
    // back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens in the conversion to QString, so hasError() means something only after this
    // line, though the text itself is not used further.
    const QString text = utf8(body);
    if (utf8.hasError())
        return std::nullopt;
    // The false turns exceptions off: broken JSON comes back as a discarded value.
    const auto json = Json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    return ChatLayout::fromJson(json, skipped);
}

// Rebuilds the value from the inside out; values other than arrays and objects are returned as
// they are.
Json canonicalJson(const Json &value)
{
    if (value.is_array()) {
        Json list = Json::array();
        for (const Json &element : value)
            list.push_back(canonicalJson(element));
        return list;
    }
    if (!value.is_object())
        return value;
    // Points at the elements of value instead of copying them, which holds because value is not
    // changed during the call.
    std::vector<std::pair<QString, const Json *>> entries;
    entries.reserve(value.size());
    for (const auto &[key, element] : value.items())
        entries.emplace_back(QString::fromStdString(key), &element);
    // Code unit order of the UTF-16 texts, which differs from UTF-8 byte order above U+FFFF.
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    // ordered_json keeps insertion order, so inserting the sorted entries is what makes the output
    // sorted.
    Json object = Json::object();
    for (const auto &[key, element] : entries)
        object[key.toStdString()] = canonicalJson(*element);
    return object;
}

// Compares the texts, so the form of a number counts: 1 and 1.0 differ here, although the
// library's == takes them as equal.
bool canonicalEqual(const Json &a, const Json &b)
{
    return canonicalJson(a).dump() == canonicalJson(b).dump();
}

} // namespace kiveta
