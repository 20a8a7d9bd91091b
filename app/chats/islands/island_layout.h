#pragma once
// The account's arrangement of its chats into islands: named, collapsible sections of the chat
// list, one of which may hold the chats for yourself, with the titles of those chats. A plain
// value with its JSON form, read tolerantly: what does not have the expected shape is skipped.

#include "app/chats/islands/ordered_map.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <optional>

namespace kiveta {

struct Island
{
    QString id;
    QString title;
    std::optional<QString> emoji; // never an empty text
    bool collapsed = false;       // this device only: never synced
    bool solo = false;            // the island of the chats for yourself

    // An empty emoji clears it; none keeps the current one.
    Island withTitle(QString newTitle, std::optional<QString> newEmoji) const;
    bool operator==(const Island &) const = default;
};

struct SoloChatEntry
{
    QString title; // never empty
    std::optional<QString> emoji;

    bool operator==(const SoloChatEntry &) const = default;
};

// An empty text counts as no emoji.
std::optional<QString> emojiOrNone(std::optional<QString> emoji);

struct IslandLayout
{
    static constexpr qsizetype kIslandLimit = 10;
    static inline const QString kSoloTitle = QStringLiteral("Необитаемый остров");

    QList<Island> islands;     // display order; at most one solo
    OrderedMap<QString> chats; // chat id to island id; the island may be missing
    OrderedMap<SoloChatEntry> soloChats;

    bool isEmpty() const { return islands.isEmpty() && chats.isEmpty() && soloChats.isEmpty(); }
    const Island *islandById(const QString &id) const;
    const Island *soloIsland() const;
    // The chat's island when it exists, else none.
    std::optional<QString> islandOfChat(const QString &chatId) const;
    // 10 or more islands that are not solo.
    bool islandLimitReached() const;
    qsizetype userIslandCount() const;

    // The synced form leaves the collapsed flags out.
    nlohmann::ordered_json toJson(bool withCollapsed = true) const;
    // Anything but an object is the empty layout. Each element left out is described in
    // `skipped` when given.
    static IslandLayout fromJson(const nlohmann::ordered_json &json,
                                 QStringList *skipped = nullptr);

    bool operator==(const IslandLayout &) const = default;
};

// Eight characters of URL-safe base64 over six random bytes.
QString newIslandId();

} // namespace kiveta
