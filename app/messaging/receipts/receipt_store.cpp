/*
 * Keeps the receipts of other devices as one nested JSON object in a preference and converts
 * between that object and the in-memory map. Loading drops malformed parts one by one, so a single
 * bad entry does not cost the rest. A merge is handed to the preference wrapper as an edit
 * function, which works on the map it is given when it runs instead of on a copy loaded
 * beforehand. That lets merges issued close together build on each other.
 */
#include "app/messaging/receipts/receipt_store.h"

#include "app/messaging/receipts/receipt_body.h"

#include <algorithm>

namespace kiveta {

namespace {

std::optional<StoredReceipt> readEntry(const nlohmann::json &entry)
{
    if (!entry.is_object())
        return std::nullopt;
    const auto topics = entry.find("m");
    const auto at = entry.find("at");
    // The type checks come before get<std::string>() below, which throws on a value that is not a
    // string.
    if (topics == entry.end() || !topics->is_object() || at == entry.end() || !at->is_string())
        return std::nullopt;
    const auto parsedAt = parseIso(QString::fromStdString(at->get<std::string>()));
    if (!parsedAt)
        return std::nullopt;
    return StoredReceipt{cursorMapOf(*topics), *parsedAt};
}

ReceiptMap readReceipts(Preferences &preferences, const QString &key)
{
    ReceiptMap receipts;
    const std::optional<nlohmann::json> stored = storedJsonObject(preferences, key);
    if (!stored)
        return receipts;
    for (const auto &[chatId, devices] : stored->items()) {
        if (!devices.is_object())
            continue;
        ChatReceipts chat;
        for (const auto &[deviceId, entry] : devices.items())
            if (auto receipt = readEntry(entry))
                chat.insert(QString::fromStdString(deviceId), std::move(*receipt));
        // A chat whose entries were all dropped is still inserted, with an empty device map; only
        // a chat value that is not an object is left out entirely.
        receipts.insert(QString::fromStdString(chatId), std::move(chat));
    }
    return receipts;
}

nlohmann::json receiptsJson(const ReceiptMap &receipts)
{
    // Starting from object() makes an empty map serialise as {} and not as null, which
    // readReceipts would not accept as an object.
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

StoredReceipt mergeReceipt(const std::optional<StoredReceipt> &stored, const CursorMap &topics,
                           Micros sentAt)
{
    if (!stored)
        return {topics, sentAt};
    StoredReceipt merged = *stored;
    merged.at = std::max(stored->at, sentAt);
    // Topics merge one by one: stored {a: 10, b: 5} with received {a: 12, c: 1} gives {a: 12, b:
    // 5, c: 1}. Topics missing from the received map keep their seq.
    moveCursorsUp(merged.topics, topics);
    return merged;
}

ReceiptStore::ReceiptStore(const QString &accountId, Preferences &preferences)
    : m_receipts(QStringLiteral("read_receipts_") + accountId, preferences, readReceipts,
                 receiptsJson)
{}

ReceiptMap ReceiptStore::load() const
{
    return m_receipts.load();
}

QCoro::Task<void> ReceiptStore::save(ReceiptMap receipts) const
{
    return m_receipts.save(std::move(receipts));
}

QCoro::Task<ChatReceipts> ReceiptStore::merge(QString chatId, QString deviceId, CursorMap topics,
                                              Micros sentAt) const
{
    // Everything is captured by copy because the edit may run after this function has returned. It
    // reports true even when the merge altered nothing.
    ChatMapPreference<ReceiptMap>::Edit add = [chatId, deviceId, topics,
                                               sentAt](ReceiptMap &receipts) {
        ChatReceipts chat = receipts.value(chatId);
        const auto stored = chat.constFind(deviceId);
        chat.insert(deviceId,
                    mergeReceipt(stored == chat.constEnd() ? std::nullopt
                                                           : std::optional<StoredReceipt>(*stored),
                                 topics, sentAt));
        receipts.insert(chatId, chat);
        return true;
    };
    // Picks the chat's receipts out of the map after the edit, so the caller's result includes
    // merges that were queued ahead of this one.
    std::function<ChatReceipts(const ReceiptMap &)> chatAfter = [chatId](const ReceiptMap &receipts) {
        return receipts.value(chatId);
    };
    return m_receipts.change(std::move(add), std::move(chatAfter));
}

QCoro::Task<void> ReceiptStore::forgetChat(QString chatId) const
{
    co_await m_receipts.forgetChat(std::move(chatId));
}

QCoro::Task<void> ReceiptStore::clearAll() const
{
    return m_receipts.clearAll();
}

} // namespace kiveta
