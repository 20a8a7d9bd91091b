#pragma once
// The state of one open chat: its messages and what the list derives from them, the loading of
// the chat (from this computer first, then from the server), the composer's draft and link
// preview, the read position that seeing messages moves, and the chat's realtime events,
// reconnections, loss of access and the application's return to the front. It owns no widget:
// the screen repaints on changed() and answers the requests it signals (a snack, a jump in the
// list, a topic screen to push, the topic screen to close).

#include "app/chats/drafts/chat_draft.h"
#include "app/chats/group_queries.h"
#include "app/core/timing_log.h"
#include "app/messaging/link_previews/link_preview_state.h"
#include "app/model/message.h"
#include "app/server/realtime/realtime_event.h"
#include "app/ui/chat/composer/chat_sender.h"
#include "app/ui/chat/composer/composer_text_controller.h"
#include "app/ui/chat/state/chat_screen_params.h"
#include "app/ui/chat/state/chat_view_model.h"
#include "app/ui/widgets/screen_lifetime.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace kiveta {

// Who sent a message, as its bubble shows them.
struct SenderInfo
{
    QString id{};
    QString name{};
    std::optional<QString> avatarUrl{};

    bool operator==(const SenderInfo &) const = default;
};

class ChatScreenState : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDraftDelay{600};
    static constexpr std::chrono::milliseconds kDeletionWait{500};
    static inline const QString kRefreshFailed = QStringLiteral("Не удалось обновить чат");
    static inline const QString kReplyElsewhere =
        QStringLiteral("Ответ был на сообщение из другого топика — он снят");
    static inline const QString kTopicHidden =
        QStringLiteral("Топик убрали — его сообщения теперь в «Общем»");

    explicit ChatScreenState(ChatScreenParams params, QObject *parent = nullptr);
    // Leaves the chat when the screen did not.
    ~ChatScreenState() override;

    // Subscribes and starts the first load; once.
    void open();
    // Saves the draft at once, sends the delayed read receipt, removes the decrypted copies of
    // attachments and drops every subscription and timer. Once; nothing fires afterwards.
    void leave();

    const ChatScreenParams &params() const { return m_params; }
    const GroupRecord &group() const { return m_group; }
    const ChatViewModel &model() const { return m_model; }
    const std::optional<QString> &currentView() const { return m_model.view(); }
    bool chatGone() const { return m_chatGone; }
    bool isSendingClosed() const { return m_params.sendingClosed || m_chatGone; }
    bool isTopicListShown() const;
    bool refreshing() const { return m_refreshing; }
    bool loadedOnce() const { return m_loadedOnce; }
    bool firstRefreshDone() const { return m_firstRefreshDone; }
    bool offlineNote() const { return m_offlineNote; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    const QStringList &quickReactions() const { return m_quickReactions; }
    const std::optional<Message> &replyTarget() const { return m_replyTarget; }
    const std::optional<Message> &editTarget() const { return m_editTarget; }
    const LinkPreviewState &linkPreview() const { return *m_linkPreview; }
    ChatListArea listArea() const;

    // The load of the chat: at open, on its realtime events, on reconnection, on resume and
    // from the chat's menu. Runs may overlap; the last application of messages wins.
    QCoro::Task<void> refresh();
    void applyMessages(QList<Message> messages);
    // The list's split anew from the read cursors, else the opener's unread count.
    void layoutList(std::optional<qint64> unreadHint);
    // Another view of the chat: none for all messages, the empty id for the general topic.
    void showView(std::optional<QString> view);
    // The list saw the rows at these indices of its layout `generation`.
    QCoro::Task<void> markSeenUpTo(int generation, QList<qsizetype> indices);
    void reloadCursors();
    // Tells the opener when the chat's unread count changed, or always when forced.
    void reportUnread(bool force);
    // Where reading starts in a chat this device has no cursors of yet; once per screen.
    QCoro::Task<void> seedTopicCursors(QList<Message> messages);

    // Shows the message, switching the view or asking for its topic's screen when it lies in
    // another topic; nothing for a seq not loaded.
    void jumpToMessage(qint64 seq);
    void openTopicScreen(QString topicId, std::optional<qint64> seq);
    // The topic screen opened from this one was closed: its reading and sending show here.
    QCoro::Task<void> topicScreenClosed();

    // The composer's text and formatting spans; every change restarts the draft timer and looks
    // for a link to preview.
    ComposerTextController &composer() { return *m_composer; }
    const ComposerTextController &composer() const { return *m_composer; }
    const QList<MentionSpan> &composerMentions() const { return m_composerMentions; }
    void setReplyTarget(std::optional<Message> target);
    // While a message is edited its text is no draft and its links get no preview.
    void setEditTarget(std::optional<Message> target);
    // Cancels the draft timer and stores the composer's draft for the current view.
    QCoro::Task<void> saveComposerDraft();
    void restartDraftTimer();
    QCoro::Task<void> loadDraft();
    void applyPendingDraft();
    // After a send: the composer, its link preview and the view's draft are emptied.
    void clearComposerAfterSend();
    void cancelEdit();
    // The own message's text and formats in the composer, to be saved as its edit.
    void startEdit(const Message &message);
    // Up in an empty composer: the latest own message that can be edited; false for none.
    bool editLastOwnMessage();
    // Escape in the composer: the edit, else the reply, is dropped; false for neither.
    bool cancelReplyOrEdit();

    // The sends of the screen (ChatSender): a second one is ignored while one runs.
    bool sending() const { return m_sender->sending(); }
    bool isResending(const QString &outboxId) const { return m_sender->isResending(outboxId); }
    QCoro::Task<void> sendComposer();
    // The emoji chosen in the animated-emoji picker.
    QCoro::Task<void> sendAnimation(QString emoji);
    // `switchView` set: the view to show afterwards (none: all messages).
    QCoro::Task<void> sendTopicOp(TopicOp op,
                                  std::optional<std::optional<QString>> switchView = {});
    QCoro::Task<void> retrySend(Message message);
    // The topic the next message goes to; none for the general topic.
    std::optional<QString> topicForNewMessage() const;
    void hideLinkPreview();

    SenderInfo senderInfo(const QString &deviceId) const;
    QString memberName(const QString &deviceId) const;
    QString contactsShownName(const MemberRecord &member) const;

    void showSnack(const QString &text);
    // The shared failure display of the screen's actions.
    void showActionError(std::exception_ptr error, const QString &fallback);
    void clearError();

signals:
    void changed();
    void snackRequested(const QString &text);
    // The list scrolls to the row of the key and highlights it.
    void jumpRequested(const QString &key);
    // The host pushes a nested screen built from these parameters.
    void topicScreenRequested(const kiveta::ChatScreenParams &params);
    // A nested screen whose topic was hidden asks to be closed.
    void closeRequested();
    // The list moves to its latest message, without animation.
    void latestRequested();

private:
    void onMessageArrived(const MessageArrived &event);
    void onMessageDeleted(const MessageDeleted &event);
    void onGroupEvent(const QString &groupId, bool commit);
    void onGroupAccessChanged(const QString &groupId);
    void onApplicationStateChanged(Qt::ApplicationState state);
    void onComposerChanged();
    void prepareTopicList();
    void saveDraftBeforeTopicList();
    void resetComposer();
    ChatSendInput sendInput() const;
    ChatSendScreen sendScreen();
    bool hintCounts() const;
    // Finish of a refresh, also after a failure.
    void finishRefresh();
    // A failure of a refresh: a removed chat goes read-only, others show their text.
    void handleRefreshFailure(std::exception_ptr failure);
    QCoro::Task<void> reloadGroupAfter(bool commit);
    QCoro::Task<void> deleteAndRefresh(qint64 seq);
    QCoro::Task<void> reloadAfterTopicScreen();
    AliasOf aliasOf() const;
    AuthorKeyOf authorOf() const;

    ChatScreenParams m_params;
    GroupRecord m_group;
    ChatViewModel m_model;
    ScreenLifetime m_life;
    TimingLog m_timing;
    bool m_opened = false;
    bool m_left = false;
    bool m_chatGone = false;
    bool m_refreshing = true;
    bool m_loadedOnce = false;
    bool m_firstRefreshDone = false;
    bool m_offlineNote = false;
    std::optional<QString> m_errorText;
    bool m_topicListShown = false;
    bool m_topicListSaveDone = false;
    bool m_hiddenTopicNoticed = false;
    bool m_jumpScheduled = false;
    bool m_seeded = false;
    // A topic screen opened from this one covers it: what it shows is not seen.
    bool m_covered = false;
    std::optional<int> m_reportedUnread;
    QStringList m_quickReactions;

    std::unique_ptr<ComposerTextController> m_composer;
    QList<MentionSpan> m_composerMentions;
    // The composer text the mention spans refer to.
    QString m_lastComposerText;
    std::optional<Message> m_replyTarget;
    std::optional<Message> m_editTarget;
    // The stored draft was read (or there is none to read).
    bool m_draftLoaded = false;
    std::optional<ChatDraft> m_pendingDraft;
    std::optional<QString> m_loadedDraftText;
    bool m_draftViewKnown = false;
    std::optional<QString> m_draftView;
    QTimer *m_draftTimer = nullptr;
    std::unique_ptr<LinkPreviewState> m_linkPreview;
    ChatSender *m_sender = nullptr;
    Qt::ApplicationState m_appState = Qt::ApplicationActive;
};

} // namespace kiveta
