#pragma once
// What a successful session start hands every screen and service of the signed-in session:
// the account's native MLS client, this device's record, the engines and the attachments.
// Immutable once made; held through a shared pointer by everything that uses it, so the
// engines live as long as their last user.

#include "app/bridge/mls_client.h"
#include "app/crypto/api_records.h"
#include "app/crypto/group_engine.h"
#include "app/crypto/group_record.h"
#include "app/messaging/attachments/attachment_store.h"
#include "app/messaging/receipts/receipt_controller.h"
#include "app/messaging/sync/sync_engine.h"
#include "app/session/account_stores.h"

#include <QDateTime>
#include <QList>

#include <memory>
#include <optional>

namespace kiveta {

// Members are destroyed from the last up: the users of the client and the stores go first.
struct SessionBundle
{
    std::shared_ptr<AccountStores> stores;
    std::shared_ptr<const MlsClient> mlsClient;
    DeviceRecord device;
    std::optional<KeyPackageStatus> keyPackages;
    std::shared_ptr<GroupEngine> groupEngine;
    std::shared_ptr<SyncEngine> syncEngine;
    std::shared_ptr<AttachmentStore> attachments;
    // None in the quick start: the receipts start with the next network start.
    std::shared_ptr<ReceiptController> receipts;
    QList<GroupRecord> groups;
    bool fromCache = false;
    // Quick start only: when the chat list was last synced.
    std::optional<QDateTime> lastSynced;
};

using SessionBundlePtr = std::shared_ptr<const SessionBundle>;

} // namespace kiveta
