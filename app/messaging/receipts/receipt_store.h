#pragma once
// The read receipts of other devices, per chat and device, in the preference
// "read_receipts_<account id>": {chat id: {device id: {"m": {topic key: seq}, "at": ISO time}}}.
// Every change is a read-modify-write run through the preference's write chain.

#include "app/core/local_time.h"
#include "app/core/preferences.h"
#include "app/messaging/cursors/chat_map_preference.h"
#include "app/messaging/cursors/cursor_json.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

#include <optional>

namespace kiveta {

struct StoredReceipt
{
    CursorMap topics;
    Micros at;
    bool operator==(const StoredReceipt &) const = default;
};

// Device id to its receipt.
using ChatReceipts = QMap<QString, StoredReceipt>;
// Chat id to its receipts.
using ReceiptMap = QMap<QString, ChatReceipts>;

// A received receipt over the stored one: each topic keeps the larger seq and the time only
// moves forward, so a late or replayed receipt never undoes a newer one.
StoredReceipt mergeReceipt(const std::optional<StoredReceipt> &stored, const CursorMap &topics,
                           Micros sentAt);

class ReceiptStore
{
public:
    explicit ReceiptStore(const QString &accountId,
                          Preferences &preferences = Preferences::shared());

    const QString &key() const { return m_receipts.key(); }
    // Never fails: entries without an object "m" or a readable "at" are left out, and a value
    // that does not read at all is the empty map.
    ReceiptMap load() const;
    // Failures are left out.
    QCoro::Task<void> save(ReceiptMap receipts) const;
    // Merges one device's receipt into the chat's entry; gives the chat's receipts after it.
    QCoro::Task<ChatReceipts> merge(QString chatId, QString deviceId, CursorMap topics,
                                    Micros sentAt) const;
    QCoro::Task<void> forgetChat(QString chatId) const;
    QCoro::Task<void> clearAll() const;

private:
    ChatMapPreference<ReceiptMap> m_receipts;
};

} // namespace kiveta
