#pragma once
// The islands of one account in the preference "chat_islands_<account>" (the layout's JSON text,
// collapsed flags included). Every change is a read-modify-write of that preference through its
// write chain, so changes apply in call order and each sees the one before. A change completes
// with the resulting layout; write failures are left out. A stored value that cannot be read is
// never written over: changes leave it and complete with the empty layout.

#include "app/chats/islands/island_layout.h"
#include "app/core/preferences.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace kiveta {

struct StoredIslands
{
    IslandLayout layout;  // empty when unreadable
    bool readable = true; // a missing value is readable and empty
};

class IslandStore
{
public:
    // The edit gets the stored layout; none leaves it as it is.
    using Edit = std::function<std::optional<IslandLayout>(const IslandLayout &)>;

    // Throws InvalidArgument("accountId") for an id that cannot name a preference.
    explicit IslandStore(const QString &accountId,
                         Preferences &preferences = Preferences::shared());

    const QString &key() const { return m_key; }
    // Never fails: what cannot be read is the empty layout.
    IslandLayout load() const { return read().layout; }
    StoredIslands read() const;

    // Unchanged at the island limit.
    QCoro::Task<IslandLayout> addIsland(QString title, std::optional<QString> emoji) const;
    QCoro::Task<IslandLayout> updateIsland(QString islandId, std::function<Island(Island)> change,
                                           bool notify = true) const;
    // None or an empty emoji clears it.
    QCoro::Task<IslandLayout> renameIsland(QString islandId, QString title,
                                           std::optional<QString> emoji) const;
    // Local only: the layout sync is not told.
    QCoro::Task<IslandLayout> toggleCollapsed(QString islandId) const;
    // Not the solo island. Its chats leave the islands.
    QCoro::Task<IslandLayout> removeIsland(QString islandId) const;
    // With an island, only a user island that exists; none takes the chat out of its island.
    QCoro::Task<IslandLayout> assignChat(QString chatId, std::optional<QString> islandId) const;
    QCoro::Task<IslandLayout> unassignChat(QString chatId) const;
    QCoro::Task<IslandLayout> putSoloChat(QString chatId, QString title,
                                          std::optional<QString> emoji) const;
    QCoro::Task<IslandLayout> removeSoloChat(QString chatId) const;
    QCoro::Task<IslandLayout> ensureSoloIsland() const;
    // Drops the solo island and the chats' titles; the chats' island entries stay.
    QCoro::Task<IslandLayout> turnOffIsland() const;
    // Keeps the island entries of the chats listed.
    QCoro::Task<IslandLayout> pruneChats(QStringList existing) const;
    QCoro::Task<void> clearAll() const;

    // The edit runs inside the preference's chain. Gives the layout as the edit left it, or none
    // when the stored value could not be read (the edit did not run then).
    QCoro::Task<std::optional<IslandLayout>> edit(Edit edit, bool notify = true) const;

private:
    QCoro::Task<IslandLayout> change(Edit edit, bool notify = true) const;

    QString m_key;
    Preferences *m_preferences;
};

} // namespace kiveta
