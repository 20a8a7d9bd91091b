/*
 * Stores, for one account, how far other devices have read: chat id, then device id, then a map of
 * topics with the time of sending. It all sits in one preference entry as JSON, so each change
 * rewrites the whole map. Changes are run as jobs on the chain of that key, and merge reads the
 * stored state inside its job before combining it with the new receipt through mergeReceipt.
 */
#include "app/messaging/receipt_store.h"

#include "app/core/app_exceptions.h"
#include "app/messaging/chained_result.h"
#include "app/messaging/preference_chain.h"
#include "app/messaging/receipt_body.h"

#include <algorithm>

namespace kiveta {

namespace {

// Gives nothing unless the entry is an object with the topics under m and a readable ISO time
// under at, so a half-written receipt is treated as absent.
std::optional<StoredReceipt> readEntry(const nlohmann::json &entry)
{
    if (!entry.is_object())
        return std::nullopt;
    const auto topics = entry.find("m");
    const auto at = entry.find("at");
    if (topics == entry.end() || !topics->is_object() || at == entry.end() || !at->is_string())
        return std::nullopt;
    const auto parsedAt = parseIso(QString::fromStdString(at->get<std::string>()));
    if (!parsedAt)
        return std::nullopt;
    return StoredReceipt{topicMapOf(*topics), *parsedAt};
}

// Damage is confined to the smallest part: an unreadable preference or a text that is not a JSON
// object gives an empty map, a chat that is not an object is skipped, and a bad device entry is
// dropped while its neighbours stay.
ReceiptMap readReceipts(Preferences &preferences, const QString &key)
{
    ReceiptMap receipts;
    std::optional<QString> text;
    try {
        text = preferences.getString(key);
    } catch (const FormatException &) {
        return receipts;
    }
    if (!text)
        return receipts;
    // The last argument turns parse exceptions off, so malformed text comes back as a discarded
    // value, tested below.
    const auto stored = nlohmann::json::parse(text->toStdString(), nullptr, false);
    if (stored.is_discarded() || !stored.is_object())
        return receipts;
    for (const auto &[chatId, devices] : stored.items()) {
        if (!devices.is_object())
            continue;
        ChatReceipts chat;
        for (const auto &[deviceId, entry] : devices.items())
            if (auto receipt = readEntry(entry))
                chat.insert(QString::fromStdString(deviceId), std::move(*receipt));
        receipts.insert(QString::fromStdString(chatId), std::move(chat));
    }
    return receipts;
}

nlohmann::json receiptsJson(const ReceiptMap &receipts)
{
    nlohmann::json object = nlohmann::json::object();
    for (auto chat = receipts.begin(); chat != receipts.end(); ++chat) {
        nlohmann::json devices = nlohmann::json::object();
        for (auto device = chat->begin(); device != chat->end(); ++device)
            devices[device.key().toStdString()] = {{"m", cursorJson(device->topics)},
                                                   {"at", isoUtc(device->at).toStdString()}};
        object[chat.key().toStdString()] = std::move(devices);
    }
    return object;
}

} // namespace

// Receipts may come late or twice, so nothing moves backwards: each topic keeps its higher number
// and the time is the later one. Stored a=5, b=3 merged with a=4, c=2 gives a=5, b=3, c=2.
StoredReceipt mergeReceipt(const std::optional<StoredReceipt> &stored, const CursorMap &topics,
                           Micros sentAt)
{
    if (!stored)
        return {topics, sentAt};
    StoredReceipt merged = *stored;
    merged.at = std::max(stored->at, sentAt);
    // The incoming number is also the default for a topic not yet stored, so a new topic takes it
    // as it is.
    for (auto it = topics.begin(); it != topics.end(); ++it)
        merged.topics.insert(it.key(), std::max(merged.topics.value(it.key(), it.value()), it.value()));
    return merged;
}

ReceiptStore::ReceiptStore(const QString &accountId, Preferences &preferences)
    : m_key(QStringLiteral("read_receipts_") + accountId)
    , m_preferences(&preferences)
{}

ReceiptMap ReceiptStore::load() const
{
    return readReceipts(*m_preferences, m_key);
}

QCoro::Task<void> ReceiptStore::save(ReceiptMap receipts) const
{
    Preferences *preferences = m_preferences;
    QString key = m_key;
    // Replaces the stored map as a whole, with the receipts captured when save was called.
    WriteChain::Job write = [preferences, key, receipts]() -> QCoro::Task<void> {
        nlohmann::json stored = receiptsJson(receipts);
        co_await writeCursorJson(*preferences, key, std::move(stored));
    };
    return preferenceChain(m_key).run(std::move(write));
}

// Returns the receipts of all the chat's devices after the merge, the same state that was written.
QCoro::Task<ChatReceipts> ReceiptStore::merge(QString chatId, QString deviceId, CursorMap topics,
                                              Micros sentAt) const
{
    Preferences *preferences = m_preferences;
    QString key = m_key;
    std::function<QCoro::Task<ChatReceipts>()> change =
        [preferences, key, chatId, deviceId, topics, sentAt]() -> QCoro::Task<ChatReceipts> {
        ReceiptMap receipts = readReceipts(*preferences, key);
        ChatReceipts chat = receipts.value(chatId);
        // A chat or device seen for the first time has no stored receipt; mergeReceipt then gets
        // an empty optional and takes the new one unchanged.
        const auto stored = chat.constFind(deviceId);
        chat.insert(deviceId,
                    mergeReceipt(stored == chat.constEnd() ? std::nullopt
                                                           : std::optional<StoredReceipt>(*stored),
                                 topics, sentAt));
        receipts.insert(chatId, chat);
        nlohmann::json written = receiptsJson(receipts);
        co_await writeCursorJson(*preferences, key, std::move(written));
        co_return chat;
    };
    return runChained(preferenceChain(m_key), std::move(change));
}

QCoro::Task<void> ReceiptStore::forgetChat(QString chatId) const
{
    Preferences *preferences = m_preferences;
    QString key = m_key;
    WriteChain::Job forget = [preferences, key, chatId]() -> QCoro::Task<void> {
        ReceiptMap receipts = readReceipts(*preferences, key);
        // Without receipts for the chat the stored text is left untouched.
        if (receipts.remove(chatId) == 0)
            co_return;
        nlohmann::json written = receiptsJson(receipts);
        co_await writeCursorJson(*preferences, key, std::move(written));
    };
    return preferenceChain(m_key).run(std::move(forget));
}

QCoro::Task<void> ReceiptStore::clearAll() const
{
    return removePreferenceChained(*m_preferences, m_key);
}

} // namespace kiveta
