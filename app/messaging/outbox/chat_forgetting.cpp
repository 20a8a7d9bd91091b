#include "app/messaging/outbox/chat_forgetting.h"

namespace kiveta {

namespace {

QCoro::Task<qint64> forgetMessages(AccountMessageStore messages, QString chatId)
{
    const QList<OutboxEntry> queued = co_await messages.outboxEntries(chatId);
    for (const OutboxEntry &entry : queued)
        co_await messages.removeOutboxEntry(entry.id);
    // Every stored seq, not one page of them: the archive keeps no entry of a forgotten chat.
    const QList<qint64> seqs = co_await messages.storedSeqs(chatId);
    const qint64 deleted = co_await messages.deleteMessages(chatId, seqs);
    const qint64 rest = co_await messages.removeChat(chatId);
    co_return deleted + rest;
}

} // namespace

QCoro::Task<ForgottenChat> ChatForgetting::forgetChatLocally(QString chatId) const
{
    const ChatForgetting self = *this;
    ForgottenChat forgotten;
    try {
        forgotten.removedMessages = co_await forgetMessages(self.messages, chatId);
    } catch (const std::exception &) {
        // The history may not open (its key is gone); the chat goes from everything else.
    }
    forgotten.readCursors = co_await self.readCursors.forgetChat(chatId);
    if (self.receipts)
        co_await self.receipts->forgetChat(chatId);
    forgotten.pinnedMuted = co_await self.pinnedMuted.forgetChat(chatId);
    forgotten.islands = co_await self.islands.unassignChat(chatId);
    DraftStore drafts = self.drafts;
    co_await drafts.forgetChat(chatId);
    KnownChatsStore::Edit remove = [chatId](QList<ChatRecord> &chats) {
        return chats.removeIf([&chatId](const ChatRecord &chat) { return chat.id == chatId; }) > 0;
    };
    forgotten.knownChats = co_await self.knownChats.change(std::move(remove));
    co_return forgotten;
}

} // namespace kiveta
