#pragma once
// The stores of one signed-in account on this computer, built together once per account: what
// the session start reads and writes, what sign-out clears. Held through a shared pointer by
// the session's bundle and its work in flight, which may outlive the screen that made them.

#include "app/chats/islands/island_store.h"
#include "app/chats/islands/pinned_muted_store.h"
#include "app/chats/known_chats_store.h"
#include "app/chats/layout/layout_sync_engine.h"
#include "app/core/preferences.h"
#include "app/core/secure_storage.h"
#include "app/crypto/account_keys.h"
#include "app/crypto/device_id_store.h"
#include "app/crypto/device_registrar.h"
#include "app/crypto/mls_state_store.h"
#include "app/crypto/trusted_identity_store.h"
#include "app/messaging/archive/archive_controller.h"
#include "app/messaging/archive/archive_writer.h"
#include "app/messaging/cursors/read_cursor_store.h"
#include "app/messaging/cursors/topic_cursor_store.h"
#include "app/messaging/outbox/account_message_store.h"
#include "app/messaging/receipts/receipt_store.h"
#include "app/session/push_registration.h"
#include "app/session/registration_reset_store.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace kiveta {

class ApiClient;

class AccountStores
{
public:
    // The client, the preferences and the provider must outlive the stores.
    AccountStores(QString accountId, ApiClient &apiClient, Preferences &preferences,
                  SecureStorage storage, PushProvider &pushProvider);
    AccountStores(const AccountStores &) = delete;
    AccountStores &operator=(const AccountStores &) = delete;

    const QString accountId;
    ApiClient &apiClient;
    Preferences &preferences;
    const SecureStorage storage;
    // Plain http transfers are taken only from the loopback backend of development and tests.
    const std::optional<QUrl> loopbackOrigin;

    AccountKeys accountKeys;
    DeviceIdStore deviceIds;
    MlsStateStore mlsState;
    DeviceRegistrar registrar;
    TrustedIdentityStore identities;
    RegistrationResetStore registrationReset;
    ReadCursorStore readCursors;
    TopicCursorStore topicCursors;
    ReceiptStore receipts;
    KnownChatsStore knownChats;
    IslandStore islands;
    // Shared by every account on this computer.
    PinnedMutedStore pinnedMuted;
    std::shared_ptr<const ArchiveWriter> archiveWriter;
    // The chat layout (islands, pinned and muted chats, hidden chats, trusted identities, contact
    // names and, on a first sync, drafts) in agreement with the account's other devices.
    LayoutSyncEngine layout;
    AccountMessageStore messages;
    ArchiveController archive;
    PushRegistration push;
};

} // namespace kiveta
