/*
 * Stores one account's chat list as a JSON array in a preference and the time of the last merge in
 * a second one. save(), merge() and change() queue their work on the chain of the list's key;
 * merge() and change() read inside that job, so each builds on the result of the one before.
 * load() and syncedAt() read at once, without waiting for queued writes.
 */
#include "app/chats/known_chats_store.h"

#include "app/core/app_exceptions.h"
#include "app/core/chained_result.h"
#include "app/core/preference_chain.h"

#include <QHash>

namespace kiveta {

KnownChatsStore::KnownChatsStore(const QString &accountId, Preferences &preferences, Clock clock)
    : m_key(QStringLiteral("known_chats_") + accountId)
    , m_syncedKey(QStringLiteral("known_chats_synced_") + accountId)
    , m_preferences(&preferences)
    , m_clock(std::move(clock))
{}

KnownChatsStore::Stored KnownChatsStore::read() const
{
    std::optional<QString> text;
    try {
        text = m_preferences->getString(m_key);
    } catch (const FormatException &) {
        // The flag sets a value that is stored but not a list apart from a missing one. Both give
        // no chats, but change() writes only in the second case.
        return {{}, true};
    }
    if (!text)
        return {};
    // With exceptions turned off, broken text gives a discarded value, which the next check
    // catches.
    const nlohmann::json json = nlohmann::json::parse(text->toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_array())
        return {{}, true};
    Stored stored;
    for (const auto &element : json) {
        if (!element.is_object())
            continue;
        try {
            stored.chats.append(readChatRecord(element));
        } catch (const FormatException &) {
        } catch (const nlohmann::json::exception &) {
        }
    }
    return stored;
}

QList<ChatRecord> KnownChatsStore::load() const
{
    return read().chats;
}

std::optional<QDateTime> KnownChatsStore::syncedAt() const
{
    try {
        const std::optional<QString> text = m_preferences->getString(m_syncedKey);
        return text ? parseChatTime(*text) : std::nullopt;
    } catch (const FormatException &) {
        return std::nullopt;
    }
}

QCoro::Task<void> KnownChatsStore::write(QList<ChatRecord> chats) const
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ChatRecord &chat : chats)
        list.push_back(chat.toJson());
    co_await m_preferences->setString(m_key, QString::fromStdString(list.dump()));
}

QCoro::Task<void> KnownChatsStore::save(QList<ChatRecord> chats) const
{
    // The job works on a copy of the store, so it does not depend on this object when its turn
    // comes. The Preferences object is still shared and must live on.
    const KnownChatsStore self = *this;
    WriteChain::Job job = [self, chats]() -> QCoro::Task<void> { co_await self.write(chats); };
    return preferenceChain(m_key).run(std::move(job));
}

QCoro::Task<QList<ChatRecord>> KnownChatsStore::merge(QList<ChatRecord> fresh) const
{
    const KnownChatsStore self = *this;
    std::function<QCoro::Task<QList<ChatRecord>>()> job =
        [self, fresh]() -> QCoro::Task<QList<ChatRecord>> {
        const QList<ChatRecord> stored = self.read().chats;
        // Maps each stored id to its index; a later entry replaces an earlier one with the same
        // id. Ids found in the fresh list are erased, so what remains are the chats the server no
        // longer lists.
        QHash<QString, qsizetype> left;
        for (qsizetype index = 0; index < stored.size(); ++index)
            left.insert(stored[index].id, index);
        const QDateTime now = self.m_clock();
        QList<ChatRecord> merged;
        merged.reserve(fresh.size() + stored.size());
        for (ChatRecord chat : fresh) {
            if (const auto found = left.constFind(chat.id); found != left.constEnd()) {
                // Hiding is known only to the stored record, so it is carried over. closedAt is
                // not, which is how a chat that is listed again becomes open.
                if (stored[*found].hiddenUpTo)
                    chat.hiddenUpTo = stored[*found].hiddenUpTo;
                left.erase(found);
            }
            merged.append(std::move(chat));
        }
        for (qsizetype index = 0; index < stored.size(); ++index) {
            // Of two stored entries with one id the later one counts.
            if (left.value(stored[index].id, -1) != index)
                continue;
            ChatRecord closed = stored[index];
            // A chat closed by an earlier merge keeps its first time.
            if (!closed.closedAt)
                closed.closedAt = now;
            merged.append(std::move(closed));
        }
        // The list is written before the sync time, so the time is not stored ahead of the merge
        // it belongs to.
        co_await self.write(merged);
        co_await self.m_preferences->setString(self.m_syncedKey, chatTimeText(now));
        co_return merged;
    };
    return runChained(preferenceChain(m_key), std::move(job));
}

QCoro::Task<QList<ChatRecord>> KnownChatsStore::change(Edit edit) const
{
    const KnownChatsStore self = *this;
    std::function<QCoro::Task<QList<ChatRecord>>()> job =
        [self, edit]() -> QCoro::Task<QList<ChatRecord>> {
        Stored stored = self.read();
        // The edit runs even on the empty list of an unreadable value, and the caller gets its
        // result although nothing is written.
        if (edit(stored.chats) && !stored.unreadable)
            co_await self.write(stored.chats);
        co_return stored.chats;
    };
    return runChained(preferenceChain(m_key), std::move(job));
}

QCoro::Task<void> KnownChatsStore::clearAll() const
{
    co_await removePreferenceChained(*m_preferences, m_key);
    co_await removePreferenceChained(*m_preferences, m_syncedKey);
}

} // namespace kiveta
