#pragma once
// Everything the user arranges in the chat list that looks the same on all devices of the
// account, as one value: islands, pinned and muted chats, drafts, hidden chats, trusted
// identities and contact names. Its JSON form, the canonical form two layouts are compared in,
// and the blob the layout sync seals: a format byte (200), then the UTF-8 JSON text.
//
// The drafts, trusted identities and contact names are kept in their JSON forms: their own
// stores read them. Decoding skips every malformed element on its own and describes it, so one
// bad entry written by another device never stops the rest of the layout from syncing.

#include "app/chats/islands/island_layout.h"
#include "app/chats/islands/ordered_map.h"
#include "app/chats/islands/pinned_muted.h"

#include <QByteArray>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <optional>

namespace kiveta {

using JsonMap = OrderedMap<nlohmann::ordered_json>;

struct ChatLayout
{
    static constexpr char kFormatByte = char(200);

    IslandLayout islands;
    PinnedMuted pinnedMuted;
    JsonMap drafts;            // chat id to the draft's JSON; never a blank text
    OrderedMap<qint64> hidden; // chat id to the count of messages hidden
    JsonMap trusted;           // user id to the JSON object of the trusted identity
    nlohmann::ordered_json names = nlohmann::ordered_json::object(); // user id to {"n", "t"}

    bool isEmpty() const;
    ChatLayout withoutDrafts() const;

    nlohmann::ordered_json toJson() const;
    nlohmann::ordered_json hiddenJson() const;
    nlohmann::ordered_json trustedJson() const;
    // Every key is optional.
    static ChatLayout fromJson(const nlohmann::ordered_json &json, QStringList *skipped = nullptr);

    bool operator==(const ChatLayout &) const = default;
};

QByteArray encodeLayoutBlob(const ChatLayout &layout);
// None for anything but the format byte followed by UTF-8 JSON of an object.
std::optional<ChatLayout> decodeLayoutBlob(const QByteArray &bytes, QStringList *skipped = nullptr);

// Objects with their keys sorted by UTF-16 code units, recursively; arrays keep their order.
nlohmann::ordered_json canonicalJson(const nlohmann::ordered_json &value);
bool canonicalEqual(const nlohmann::ordered_json &a, const nlohmann::ordered_json &b);

} // namespace kiveta
