#pragma once
// The parts of the synced layout that other stores of the account keep, bound to those stores:
// the hidden chats (known chats, with the read cursors raised to each newly hidden point), the
// trusted identities, the contact names and the drafts. Each takes over the remote part by its
// own store's rules; one malformed entry of another device is skipped on its own.

#include "app/chats/contacts/contact_names_store.h"
#include "app/chats/drafts/draft_store.h"
#include "app/chats/known_chats_store.h"
#include "app/chats/layout/layout_sync_engine.h"
#include "app/crypto/trusted_identity_store.h"

#include <functional>
#include <memory>
#include <optional>

namespace kiveta {

// Chat id to the point up to which the chat is hidden.
using HiddenPoints = OrderedMap<qint64>;

struct LayoutPeerStores
{
    std::optional<KnownChatsStore> knownChats;
    // Raises each chat's read cursor to at least its hidden point, through the read-cursor
    // store's write chain.
    std::function<QCoro::Task<void>(HiddenPoints)> raiseReadCursors;
    std::shared_ptr<TrustedIdentityStore> trusted;
    std::optional<ContactNamesStore> names;
    std::optional<DraftStore> drafts;
};

LayoutPeers layoutPeersOf(LayoutPeerStores stores);

// The hidden point of every known chat that has one.
HiddenPoints hiddenMapOf(const QList<ChatRecord> &chats);
// Every known chat without a hidden point of its own that `remote` names takes the remote one;
// gives the chats that became hidden. Saves only when one did.
QCoro::Task<HiddenPoints> applyHidden(KnownChatsStore store, HiddenPoints remote);

} // namespace kiveta
