#pragma once
// Everything this device keeps of one chat, forgotten when the chat is left or deleted: its
// queued messages first, so none of a deleted chat's messages is ever posted, then its history
// with the archive's entries of every stored seq (best-effort), then the per-chat preferences
// (read cursor, receipts, pin and mute, island, draft) and last its known-chat record.

#include "app/chats/drafts/draft_store.h"
#include "app/chats/islands/island_store.h"
#include "app/chats/islands/pinned_muted_store.h"
#include "app/chats/known_chats_store.h"
#include "app/messaging/cursors/read_cursor_store.h"
#include "app/messaging/outbox/account_message_store.h"
#include "app/messaging/receipts/receipt_controller.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace kiveta {

// What the chat list shows after the chat is gone.
struct ForgottenChat
{
    qint64 removedMessages = 0; // 0 when the messages could not be reached
    CursorMap readCursors;
    PinnedMuted pinnedMuted;
    IslandLayout islands;
    QList<ChatRecord> knownChats;
};

struct ChatForgetting
{
    AccountMessageStore messages;
    ReadCursorStore readCursors;
    std::shared_ptr<ReceiptController> receipts; // none in a session without receipts
    PinnedMutedStore pinnedMuted;
    IslandStore islands;
    DraftStore drafts;
    KnownChatsStore knownChats;

    // A failure to reach the messages is left out; the rest goes on.
    QCoro::Task<ForgottenChat> forgetChatLocally(QString chatId) const;
};

} // namespace kiveta
