/*
 * Changes the stored layout by reading it, running an edit on it and writing the result back. The
 * named operations build an Edit, a function from the stored layout to a new one or to none, and
 * pass it through change to edit, which queues the whole cycle on the preference's chain. Because
 * an edit runs later, it captures its arguments by value and makes its checks on the layout it is
 * given, not at the time of the call. None means there is nothing to do, and then neither a write
 * nor a signal follows.
 */
#include "app/chats/islands/island_store.h"

#include "app/chats/islands/layout_edited_notifier.h"
#include "app/chats/islands/unreadable_value.h"
#include "app/core/account_preference_key.h"
#include "app/core/app_exceptions.h"
#include "app/core/chained_result.h"
#include "app/core/preference_chain.h"

#include <algorithm>

namespace kiveta {

namespace {

// Keeps apart three cases: no value is readable and empty, a JSON object is readable, and anything
// else is unreadable. The last must not pass for empty, or the next change would replace the
// user's stored text.
StoredIslands readFrom(Preferences &preferences, const QString &key)
{
    std::optional<QString> text;
    try {
        text = preferences.getString(key);
    } catch (const FormatException &) {
        return {IslandLayout(), false};
    }
    if (!text)
        return {};
    // With exceptions turned off, a parse failure comes back as a discarded value. The object
    // check also refuses valid JSON such as null or [], which fromJson would turn into an empty
    // layout.
    const auto json = nlohmann::ordered_json::parse(text->toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return {IslandLayout(), false};
    return {IslandLayout::fromJson(json), true};
}

// The key is taken by value to live in the coroutine's frame; the layout is a reference, so the
// caller must keep it alive until the task is done, as edit does by awaiting it.
QCoro::Task<void> writeTo(Preferences &preferences, QString key, const IslandLayout &layout)
{
    const QString text = QString::fromStdString(layout.toJson().dump());
    try {
        co_await preferences.setString(key, text);
    } catch (const std::exception &) {
        // The previous value stays; the operation still gives the computed layout.
    }
}

// Gives a position where islandById gives a pointer to const, so that a copy of the layout can be
// changed at the same place; -1 when there is no such island.
qsizetype indexOf(const IslandLayout &layout, const QString &islandId)
{
    const auto it =
        std::find_if(layout.islands.cbegin(), layout.islands.cend(),
                     [&islandId](const Island &island) { return island.id == islandId; });
    return it == layout.islands.cend() ? -1 : qsizetype(it - layout.islands.cbegin());
}

} // namespace

// The preferences are held by pointer and not owned: they must outlive the store and the changes
// still running.
IslandStore::IslandStore(const QString &accountId, Preferences &preferences)
    : m_key(accountPreferenceKey(QStringLiteral("chat_islands_"), accountId))
    , m_preferences(&preferences)
{}

StoredIslands IslandStore::read() const
{
    return readFrom(*m_preferences, m_key);
}

QCoro::Task<std::optional<IslandLayout>> IslandStore::edit(Edit edit, bool notify) const
{
    // The job works on copies of the pointer and the key, so it does not need the store itself
    // once it is queued.
    Preferences *preferences = m_preferences;
    QString key = m_key;
    std::function<QCoro::Task<std::optional<IslandLayout>>()> job =
        [preferences, key, edit, notify]() -> QCoro::Task<std::optional<IslandLayout>> {
        // The read has to happen inside the job: read before queueing, two changes called together
        // would start from the same layout and the second would undo the first.
        StoredIslands stored = readFrom(*preferences, key);
        if (!stored.readable) {
            reportUnreadableOnce(key, QStringLiteral("раскладка островов"));
            co_return std::nullopt;
        }
        // The edit gets a const layout and returns a changed copy, so the stored one is still
        // intact to be returned when it declines.
        std::optional<IslandLayout> next = edit(stored.layout);
        if (!next)
            co_return std::optional<IslandLayout>(std::move(stored.layout));
        co_await writeTo(*preferences, key, *next);
        // Comes after the awaited write, so that a listener does not read the preference before
        // the write has ended.
        if (notify)
            emit layoutEditedNotifier().edited();
        co_return next;
    };
    std::optional<IslandLayout> result = co_await runChained(preferenceChain(key), std::move(job));
    co_return result;
}

QCoro::Task<IslandLayout> IslandStore::change(Edit edit, bool notify) const
{
    // The parameter hides the method of the same name, hence the explicit this.
    const std::optional<IslandLayout> result = co_await this->edit(std::move(edit), notify);
    // An unreadable value looks like an empty layout from here on; a caller that must tell them
    // apart uses edit.
    co_return result.value_or(IslandLayout());
}

QCoro::Task<IslandLayout> IslandStore::addIsland(QString title, std::optional<QString> emoji) const
{
    Edit add = [title, emoji](const IslandLayout &layout) -> std::optional<IslandLayout> {
        // Two adds called together at nine islands are judged one after the other: the first makes
        // ten, the second finds the limit reached.
        if (layout.islandLimitReached())
            return std::nullopt;
        IslandLayout next = layout;
        next.islands.append(Island{newIslandId(), title, emojiOrNone(emoji), false, false});
        return next;
    };
    return change(std::move(add));
}

QCoro::Task<IslandLayout> IslandStore::updateIsland(QString islandId,
                                                    std::function<Island(Island)> changeIsland,
                                                    bool notify) const
{
    Edit update = [islandId,
                   changeIsland](const IslandLayout &layout) -> std::optional<IslandLayout> {
        const qsizetype index = indexOf(layout, islandId);
        if (index < 0)
            return std::nullopt;
        IslandLayout next = layout;
        // The result goes back to the same place in the display order. The function must keep the
        // id, since chat entries refer to it and are not updated here.
        next.islands[index] = changeIsland(next.islands[index]);
        return next;
    };
    return change(std::move(update), notify);
}

QCoro::Task<IslandLayout> IslandStore::renameIsland(QString islandId, QString title,
                                                    std::optional<QString> emoji) const
{
    std::function<Island(Island)> rename = [title, emoji](Island island) {
        // withTitle would keep the old emoji on none, but here none must clear it, so the emoji is
        // set separately. The other fields, such as collapsed, carry over.
        Island renamed = island.withTitle(title, std::nullopt);
        renamed.emoji = emojiOrNone(emoji);
        return renamed;
    };
    return updateIsland(std::move(islandId), std::move(rename));
}

QCoro::Task<IslandLayout> IslandStore::toggleCollapsed(QString islandId) const
{
    std::function<Island(Island)> toggle = [](Island island) {
        island.collapsed = !island.collapsed;
        return island;
    };
    return updateIsland(std::move(islandId), std::move(toggle), false);
}

QCoro::Task<IslandLayout> IslandStore::removeIsland(QString islandId) const
{
    Edit remove = [islandId](const IslandLayout &layout) -> std::optional<IslandLayout> {
        const Island *island = layout.islandById(islandId);
        // Once this has passed, indexOf below surely finds the island, so removeAt never gets -1.
        if (!island || island->solo)
            return std::nullopt;
        IslandLayout next = layout;
        next.islands.removeAt(indexOf(layout, islandId));
        // Without this the chats would keep entries for an island that no longer exists.
        next.chats.removeIf([&islandId](const auto &entry) { return entry.second == islandId; });
        return next;
    };
    return change(std::move(remove));
}

QCoro::Task<IslandLayout> IslandStore::assignChat(QString chatId,
                                                  std::optional<QString> islandId) const
{
    Edit assign = [chatId, islandId](const IslandLayout &layout) -> std::optional<IslandLayout> {
        IslandLayout next = layout;
        // Handled first, because the code below dereferences islandId. A chat without an entry
        // leaves the layout as it is.
        if (!islandId) {
            if (!next.chats.remove(chatId))
                return std::nullopt;
            return next;
        }
        const Island *island = layout.islandById(*islandId);
        const QString *current = layout.chats.find(chatId);
        // Declining when the chat is already there avoids a needless write and signal. An entry
        // for a missing island does not get in the way: insert replaces its value.
        if (!island || island->solo || (current && *current == *islandId))
            return std::nullopt;
        next.chats.insert(chatId, *islandId);
        return next;
    };
    return change(std::move(assign));
}

QCoro::Task<IslandLayout> IslandStore::unassignChat(QString chatId) const
{
    return assignChat(std::move(chatId), std::nullopt);
}

QCoro::Task<IslandLayout> IslandStore::putSoloChat(QString chatId, QString title,
                                                   std::optional<QString> emoji) const
{
    Edit put = [chatId, title, emoji](const IslandLayout &layout) -> std::optional<IslandLayout> {
        IslandLayout next = layout;
        // Replaces the entry of a known chat in place, and writes even when nothing differs. The
        // title must not be empty, as fromJson would skip such an entry at the next read.
        next.soloChats.insert(chatId, SoloChatEntry{title, emojiOrNone(emoji)});
        return next;
    };
    return change(std::move(put));
}

QCoro::Task<IslandLayout> IslandStore::removeSoloChat(QString chatId) const
{
    Edit remove = [chatId](const IslandLayout &layout) -> std::optional<IslandLayout> {
        IslandLayout next = layout;
        if (!next.soloChats.remove(chatId))
            return std::nullopt;
        return next;
    };
    return change(std::move(remove));
}

QCoro::Task<IslandLayout> IslandStore::ensureSoloIsland() const
{
    Edit ensure = [](const IslandLayout &layout) -> std::optional<IslandLayout> {
        // Makes repeated calls harmless: at most one solo island is ever added. The user island
        // limit is not consulted.
        if (layout.soloIsland())
            return std::nullopt;
        IslandLayout next = layout;
        next.islands.append(
            Island{newIslandId(), IslandLayout::kSoloTitle, std::nullopt, false, true});
        return next;
    };
    return change(std::move(ensure));
}

QCoro::Task<IslandLayout> IslandStore::turnOffIsland() const
{
    Edit turnOff = [](const IslandLayout &layout) -> std::optional<IslandLayout> {
        // Either part alone is reason enough to go on, so titles left without a solo island are
        // dropped too.
        if (!layout.soloIsland() && layout.soloChats.isEmpty())
            return std::nullopt;
        IslandLayout next = layout;
        next.islands.removeIf([](const Island &island) { return island.solo; });
        next.soloChats = {};
        return next;
    };
    return change(std::move(turnOff));
}

QCoro::Task<IslandLayout> IslandStore::pruneChats(QStringList existing) const
{
    Edit prune = [existing](const IslandLayout &layout) -> std::optional<IslandLayout> {
        // A set, so that each entry is checked by hash and not by a walk through the list. An
        // empty list drops all the entries.
        const QSet<QString> kept(existing.cbegin(), existing.cend());
        IslandLayout next = layout;
        if (next.chats.removeIf(
                [&kept](const auto &entry) { return !kept.contains(entry.first); }) == 0)
            return std::nullopt;
        return next;
    };
    return change(std::move(prune));
}

QCoro::Task<void> IslandStore::clearAll() const
{
    // Removes the value without reading it, so this also clears one that cannot be read, after
    // which changes work again.
    return removePreferenceChained(*m_preferences, m_key);
}

} // namespace kiveta
