#pragma once
// What a chat screen is given, fixed for its life: the chat, how it was opened, and the
// session's services it works with. A topic screen opened from inside a chat gets its parent's
// with a few changes (forTopic).

#include "app/chats/drafts/draft_store.h"
#include "app/crypto/group_record.h"
#include "app/messaging/cursors/topic_cursor_store.h"
#include "app/messaging/outbox/account_message_store.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kiveta {

class AttachmentStore;
class AvatarCache;
class ContactNamesController;
class Preferences;
class RealtimeClient;
class ReceiptController;
class SyncEngine;

// Photos shared to the application, attached once the screen opens.
struct SharedPhotos
{
    QStringList paths{};
    int offered = 0;
};

struct ChatScreenParams
{
    // A topic screen opened from inside a chat screen.
    bool nested = false;
    // Nested only: the topic shown (the empty id for the general topic).
    std::optional<QString> initialView{};
    // Nested only: the message to scroll to once the messages are loaded.
    std::optional<qint64> jumpSeq{};
    // As the chat list knows them; none when it does not.
    std::optional<qint64> readCount{};
    std::optional<qint64> unreadCount{};
    // None for a chat for yourself and for a read-only screen.
    std::shared_ptr<ReceiptController> receipts{};
    bool topicsEnabled = true;
    GroupRecord group{};
    std::shared_ptr<SyncEngine> syncEngine{};
    // The account's history, where a message the server deleted goes from.
    std::optional<AccountMessageStore> messageStore{};
    QString ownDeviceId{};
    RealtimeClient *realtime = nullptr;
    std::shared_ptr<AttachmentStore> attachments{};
    AvatarCache *avatarCache = nullptr;
    ContactNamesController *contactNames = nullptr;
    std::optional<DraftStore> draftStore{};
    std::optional<TopicCursorStore> topicCursors{};
    // The account's preferences, where the recent emojis are kept.
    Preferences *preferences = nullptr;
    SharedPhotos sharedPhotos{};
    bool sendingClosed = false;
    // The closed-chat banner's text; none for the default texts.
    std::optional<QString> closedText{};
    bool closedWarning = false;
    // Tells the home that this chat's unread count changed.
    std::function<void(QString chatId)> onUnreadChanged{};
    // The chat's group fetched again; none when the fetch failed.
    std::function<QCoro::Task<std::optional<GroupRecord>>(QString chatId)> reloadGroup{};

    // The screen of one topic opened from this one: the current group, the same services and
    // banner, no counts of the chat list and no shared photos.
    ChatScreenParams forTopic(GroupRecord current, QString topicId,
                              std::optional<qint64> jumpTo) const;
};

} // namespace kiveta
