/*
 * Each change of the pinned or muted list is a job on one write chain: it reads both lists,
 * applies an edit to a copy and writes back the lists that differ. The named operations build an
 * edit and hand it to change(), while edit() takes one from its caller and gives up when either
 * list is unreadable. Since the read happens inside the job, an edit starts from what the jobs
 * before it stored. read() does not wait for the chain, so it can show the state before a queued
 * change.
 */
#include "app/chats/islands/pinned_muted_store.h"

#include "app/chats/islands/layout_edited_notifier.h"
#include "app/chats/islands/unreadable_value.h"
#include "app/core/app_exceptions.h"
#include "app/core/chained_result.h"
#include "app/core/preference_chain.h"

#include <array>

namespace kiveta {

namespace {

// Both preferences share the chain of the first: the store changes them together.
WriteChain &storeChain()
{
    return preferenceChain(PinnedMutedStore::kPinnedKey);
}

// A missing preference gives an empty set, a value that is not a string list gives nullopt. The
// two must stay apart, because the first may be written and the second may not.
std::optional<ChatIdSet> readSet(Preferences &preferences, const QString &key)
{
    try {
        return ChatIdSet(preferences.getStringList(key).value_or(QStringList()));
    } catch (const FormatException &) {
        return std::nullopt;
    }
}

StoredPinnedMuted readFrom(Preferences &preferences)
{
    StoredPinnedMuted stored;
    const std::optional<ChatIdSet> pinned = readSet(preferences, PinnedMutedStore::kPinnedKey);
    const std::optional<ChatIdSet> muted = readSet(preferences, PinnedMutedStore::kMutedKey);
    stored.pinnedReadable = pinned.has_value();
    stored.mutedReadable = muted.has_value();
    stored.record = PinnedMuted{pinned.value_or(ChatIdSet()), muted.value_or(ChatIdSet())};
    return stored;
}

void reportUnreadablePart(bool pinned)
{
    if (pinned)
        reportUnreadableOnce(PinnedMutedStore::kPinnedKey,
                             QStringLiteral("список закреплённых чатов"));
    else
        reportUnreadableOnce(PinnedMutedStore::kMutedKey, QStringLiteral("список чатов без звука"));
}

// The key and the set are taken by value, so the coroutine owns them while the write is suspended.
QCoro::Task<void> writeSet(Preferences &preferences, QString key, ChatIdSet set)
{
    try {
        co_await preferences.setStringList(key, set.ids());
    } catch (const std::exception &) {
        // The previous list stays; the operation still gives the computed record.
    }
}

// Writes the lists that changed and can be read; gives what the store now holds.
QCoro::Task<PinnedMuted> writeChanged(Preferences &preferences, StoredPinnedMuted stored,
                                      PinnedMuted next, bool notify)
{
    bool wrote = false;
    const std::pair<const QString *, bool> parts[] = {{&PinnedMutedStore::kPinnedKey, true},
                                                      {&PinnedMutedStore::kMutedKey, false}};
    for (const auto &[key, isPinned] : parts) {
        ChatIdSet &set = isPinned ? next.pinned : next.muted;
        const ChatIdSet &before = isPinned ? stored.record.pinned : stored.record.muted;
        // This comparison includes the order, so a list with the same ids in another order is
        // written as well.
        if (set == before)
            continue;
        if (!(isPinned ? stored.pinnedReadable : stored.mutedReadable)) {
            reportUnreadablePart(isPinned);
            // The edit is undone for this list, so the returned record does not claim a change
            // that was never stored. The loop goes on, and the other list can still be written.
            set = before;
            continue;
        }
        co_await writeSet(preferences, *key, set);
        wrote = true;
    }
    // Emitted after the loop, so an edit that touches both lists gives one signal, and an edit
    // that changes nothing gives none.
    if (wrote && notify)
        emit layoutEditedNotifier().edited();
    co_return next;
}

} // namespace

PinnedMutedStore::PinnedMutedStore(Preferences &preferences)
    : m_preferences(&preferences)
{}

StoredPinnedMuted PinnedMutedStore::read() const
{
    return readFrom(*m_preferences);
}

QCoro::Task<PinnedMuted> PinnedMutedStore::change(std::function<void(PinnedMuted &)> edit) const
{
    // The job captures the preferences pointer and not `this`, so it does not need the store
    // object when its turn comes. The Preferences object has to outlive the queued jobs.
    Preferences *preferences = m_preferences;
    std::function<QCoro::Task<PinnedMuted>()> job = [preferences,
                                                     edit]() -> QCoro::Task<PinnedMuted> {
        StoredPinnedMuted stored = readFrom(*preferences);
        PinnedMuted next = stored.record;
        edit(next);
        PinnedMuted result =
            co_await writeChanged(*preferences, std::move(stored), std::move(next), true);
        co_return result;
    };
    PinnedMuted result = co_await runChained(storeChain(), std::move(job));
    co_return result;
}

QCoro::Task<std::optional<PinnedMuted>> PinnedMutedStore::edit(Edit edit, bool notify) const
{
    Preferences *preferences = m_preferences;
    std::function<QCoro::Task<std::optional<PinnedMuted>>()> job =
        [preferences, edit, notify]() -> QCoro::Task<std::optional<PinnedMuted>> {
        StoredPinnedMuted stored = readFrom(*preferences);
        if (!stored.readable()) {
            if (!stored.pinnedReadable)
                reportUnreadablePart(true);
            if (!stored.mutedReadable)
                reportUnreadablePart(false);
            co_return std::nullopt;
        }
        std::optional<PinnedMuted> next = edit(stored.record);
        // An edit that declines still gives the caller the stored record, so nullopt from this
        // method means only that a list was unreadable.
        if (!next)
            co_return std::optional<PinnedMuted>(std::move(stored.record));
        PinnedMuted result =
            co_await writeChanged(*preferences, std::move(stored), std::move(*next), notify);
        co_return std::optional<PinnedMuted>(std::move(result));
    };
    std::optional<PinnedMuted> result = co_await runChained(storeChain(), std::move(job));
    co_return result;
}

QCoro::Task<PinnedMuted> PinnedMutedStore::toggleMuted(QString chatId) const
{
    std::function<void(PinnedMuted &)> edit = [chatId](PinnedMuted &record) {
        // remove() gives false for an id that was not there, which is the case where it must be
        // added. A chat muted again after an unmute goes to the end of the order.
        if (!record.muted.remove(chatId))
            record.muted.add(chatId);
    };
    return change(std::move(edit));
}

QCoro::Task<PinnedMuted> PinnedMutedStore::togglePinned(QString chatId) const
{
    std::function<void(PinnedMuted &)> edit = [chatId](PinnedMuted &record) {
        // The limit is checked inside the job against the record just read. With four pins stored,
        // two overlapping calls for new chats cannot both take the fifth place: the second one
        // sees five and leaves the record alone.
        if (!record.canPin(chatId))
            return;
        if (!record.pinned.remove(chatId))
            record.pinned.add(chatId);
    };
    return change(std::move(edit));
}

QCoro::Task<PinnedMuted> PinnedMutedStore::setMuted(QStringList chatIds, bool muted) const
{
    std::function<void(PinnedMuted &)> edit = [chatIds, muted](PinnedMuted &record) {
        // Ids already in the wanted state are passed over by add() and remove(), so repeats are
        // harmless and a call that changes nothing writes nothing.
        for (const QString &id : chatIds) {
            if (muted)
                record.muted.add(id);
            else
                record.muted.remove(id);
        }
    };
    return change(std::move(edit));
}

QCoro::Task<PinnedMuted> PinnedMutedStore::forgetChat(QString chatId) const
{
    std::function<void(PinnedMuted &)> edit = [chatId](PinnedMuted &record) {
        record.pinned.remove(chatId);
        record.muted.remove(chatId);
    };
    return change(std::move(edit));
}

QCoro::Task<PinnedMuted> PinnedMutedStore::prune(QStringList accountChats,
                                                 QStringList existing) const
{
    std::function<void(PinnedMuted &)> edit = [accountChats, existing](PinnedMuted &record) {
        // Starts with all chats of the account and takes out those that still exist. With
        // accountChats boris-1 and boris-2 and existing boris-1, only boris-2 is dropped; an id in
        // neither list, such as anna-1, is not touched.
        QSet<QString> gone(accountChats.cbegin(), accountChats.cend());
        for (const QString &id : existing)
            gone.remove(id);
        record.pinned.removeAll(gone);
        record.muted.removeAll(gone);
    };
    return change(std::move(edit));
}

QCoro::Task<void> PinnedMutedStore::clearAll() const
{
    Preferences *preferences = m_preferences;
    WriteChain::Job remove = [preferences]() -> QCoro::Task<void> {
        const std::array<QString, 2> keys{kPinnedKey, kMutedKey};
        for (const QString &key : keys) {
            // Each key has its own try, so a failed removal of the pinned list does not keep the
            // muted one from being removed. Unlike an edit, this also removes a list that cannot
            // be read.
            try {
                co_await preferences->remove(key);
            } catch (const std::exception &) {
                // The list stays; its next change goes through the same chain.
            }
        }
    };
    co_await storeChain().run(std::move(remove));
}

} // namespace kiveta
