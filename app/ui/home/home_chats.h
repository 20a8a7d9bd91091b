#pragma once
// The chat-list side of the home state: what the chat list shows (the server's groups, the known
// chats, read counts, pins and mutes, islands, new-message counts, last messages) and how it
// follows the server: the refresh pipeline with its four workers, per-chat refreshes that
// compute read counts, and the new-message events counted between refreshes. Store work of a
// refresh that outlives the home screen still completes; only publishing stops.

#include "app/chats/chat_record.h"
#include "app/chats/group_queries.h"
#include "app/chats/islands/island_layout.h"
#include "app/chats/islands/pinned_muted.h"
#include "app/core/preferences.h"
#include "app/core/secure_storage.h"
#include "app/crypto/group_engine.h"
#include "app/messaging/cursors/cursor_json.h"
#include "app/model/message.h"
#include "app/session/session_bundle.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace kiveta {

class SyncEngine;
struct HomeChatsCore;

struct HomeChatsState
{
    // The server's list of the last successful refresh; none before the first one.
    std::optional<QList<GroupRecord>> groups{};
    QList<ChatRecord> knownChats{};
    // Chat id to the number of its messages that count as read.
    CursorMap readCursors{};
    PinnedMuted pinnedMuted{};
    IslandLayout islands{};
    // New-message events per chat since the list was last loaded, and when the first came.
    QHash<QString, qint64> newMessageCounts{};
    // The seqs of the counted events that named one, so a list fetched with those messages in
    // it takes them out of the count again.
    QHash<QString, QList<qint64>> newMessageSeqs{};
    QHash<QString, QDateTime> activityTimes{};
    QHash<QString, Message> lastMessages{};
    // Groups whose own-key update the server refused (forced refreshes only).
    QSet<QString> rotationRefused{};
    // Chats whose read count waits for history this device does not hold yet.
    QSet<QString> waitingChats{};
};

// When each chat's last message was sent.
QHash<QString, QDateTime> lastMessageTimes(const HomeChatsState &state);

// What the home state lends the chat list.
struct HomeChatsSetup
{
    using Bundle = std::function<QCoro::Task<SessionBundlePtr>()>;

    QString accountId{};
    Preferences *preferences = nullptr;
    // Where the drafts' sealing key is kept.
    SecureStorage storage{};
    // The pending session; fails while the device is not ready.
    Bundle sessionBundle{};
    // The session's first sync; a refresh does its own work only after it ended.
    std::function<QCoro::Task<void>()> initialSync{};
    // The home screen is still shown: nothing is published otherwise.
    std::function<bool()> shown{};
    // The session runs from this computer's data; the pull gesture then refreshes the account.
    std::function<bool()> runsFromLocalState{};
    std::function<void()> refreshAccount{};
    AliasOf aliasOf{};
    std::function<void(const InviteResult &)> noteInviteFailures{};
    // Started at the end of every refresh, not awaited.
    std::function<void()> mergeLayout{};
    // Reopens the pane's read-only chat once the new list makes it usable.
    std::function<QCoro::Task<void>(SessionBundlePtr, QList<GroupRecord>)> reopenPaneChat{};
    std::chrono::milliseconds chatRefreshDelay{1000};
    std::chrono::milliseconds chatRetryDelay{2000};
    std::chrono::milliseconds openChatDelay{1000};
};

class HomeChats : public QObject
{
    Q_OBJECT
public:
    static constexpr int kChatRetries = 3;
    static constexpr qint32 kLastMessagePage = 50;
    static inline const QString kRefreshFailed = QStringLiteral("Не удалось обновить");

    explicit HomeChats(HomeChatsSetup setup, QObject *parent = nullptr);
    ~HomeChats() override;

    const HomeChatsState &state() const;

    // A forced refresh: it runs beside a single-flight one and updates the own keys when due.
    QCoro::Task<bool> refreshChatList();
    // Single flight: joins the refresh that has not begun yet, else starts one, after the one
    // that runs (which may have read the server before whatever prompted this call).
    QCoro::Task<bool> refreshChatListOnce();
    // Gives the snack-bar text when the refresh failed (and the screen is shown), else none.
    QCoro::Task<std::optional<QString>> pullToRefresh();
    QCoro::Task<void> loadLastMessages(SessionBundlePtr bundle, QList<GroupRecord> chats);
    QCoro::Task<void> flushOutboxesQuietly();
    QCoro::Task<void> saveKnownChats(QString ownDeviceId, QList<GroupRecord> groups);
    // What this computer keeps of the list, shown at once before the first refresh.
    void loadKnownChats();
    void loadIslands();
    void loadPinnedMuted();
    void loadReadCursors();
    // After a merge that changed the layout stores: pins and mutes, islands, known chats and
    // read counts in one repaint.
    void reloadAfterLayoutMerge();
    // Once the session is ready: the known chats again and the last messages of the session's
    // list, or of the refreshed list when there is one.
    QCoro::Task<void> reloadChats();
    // Until the next refresh the list is the session's own list again.
    void clearGroups();

    // The known chats the list shows besides the server's groups.
    QList<GroupRecord> withKnownChats(const QList<GroupRecord> &groups, bool includeAll) const;
    bool isChatHidden(const GroupRecord &group) const;
    QSet<QString> closedChatIds() const;
    // messageCount less the read count (never below 0), plus the new-message events.
    qint64 unreadCount(const GroupRecord &group) const;
    // Whether a chat of the list that is not muted has unread messages; the tray's unread
    // marker follows it after every change of the list.
    bool hasUnreadUnmuted() const;

    // Fetched groups announced by the sync engine give waiting chats one more try.
    void followSyncEngine(const SyncEngine &engine);
    void setOpenChatId(std::optional<QString> chatId);
    const std::optional<QString> &openChatId() const;
    // A new message for the open chat, or the window back in front: the open chat refreshes
    // once the timer ends, a new start cancelling the wait under way.
    void restartOpenChatTimer();
    // The open chat's read count and the list's last messages, while the chat is still open.
    QCoro::Task<void> refreshOpenChat(QString chatId);
    // A "message:new" for a chat that is not open: one more new message, its first activity.
    // A message the listed chat counts already (its seq within the list's) is not counted again.
    void noteNewMessage(const QString &chatId, qint64 seq = 0);
    // Not for the open chat.
    void scheduleChatRefresh(const QString &chatId);
    void restartChatRefreshTimer(const QString &chatId);
    QCoro::Task<void> refreshChat(QString chatId, int attempt = 0);
    QCoro::Task<void> setReadCursor(QString chatId, qint64 count);
    void replaceGroup(const GroupRecord &group);
    // A change the chat list's actions made, shown at once; nothing once the home screen is gone.
    void publish(const std::function<void(HomeChatsState &)> &change);
    // A chat for yourself being deleted here: a refresh that read the layout before its entry
    // went must not take the chat's absence from the server's list for a lost chat to settle again.
    void noteSoloChatDeleting(const QString &chatId);

signals:
    void changed();

private:
    friend struct HomeChatsCore;
    static QCoro::Task<void> refreshChatIn(std::shared_ptr<HomeChatsCore> core, QString chatId,
                                           int attempt);
    void updateTrayUnread();
    void startChatTimer(const QString &chatId, std::chrono::milliseconds delay, int attempt);
    void onGroupFetched(const QString &groupId);

    std::shared_ptr<HomeChatsCore> m_core;
    QHash<QString, QTimer *> m_chatTimers;
    QTimer *m_openChatTimer;
};

} // namespace kiveta
