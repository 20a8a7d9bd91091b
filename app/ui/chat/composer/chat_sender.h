#pragma once
// The chat screen's sends: the composer's message or the edit of an own message, an animated
// emoji, a topic operation, and the resend of an own message that did not go out. Each builds
// its payload and hands it to the sync engine; around that the common frame: a second send is
// ignored while one runs, a failure reaches the screen's error line, the chat's messages are
// loaded again after success and the list moves to the latest message.

#include "app/chats/drafts/draft_store.h"
#include "app/chats/topics_state.h"
#include "app/messaging/attachments/pending_attachment.h"
#include "app/messaging/outbox/account_message_store.h"
#include "app/messaging/sync/sync_engine.h"
#include "app/model/message.h"
#include "app/model/payload_kinds.h"
#include "app/ui/chat/composer/outgoing_message.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kiveta {

// What one send reads of the screen, taken when it starts.
struct ChatSendInput
{
    GroupRecord group{};
    // Kept by the send: it goes on after its screen closed.
    std::shared_ptr<SyncEngine> sync{};
    // Where a send whose screen closed before it failed leaves its text.
    std::optional<DraftStore> drafts{};
    // The outbox a resend reads its entry from.
    std::optional<AccountMessageStore> store{};
    QString ownDeviceId{};
    ComposerContent composer{};
    std::optional<Message> replyTarget{};
    std::optional<Message> editTarget{};
    // The edited message as the chat shows it now: its latest text and formats.
    QString editedText{};
    QList<FormatSpan> editedFormats{};
    // none: all messages; the empty id: the general topic.
    std::optional<QString> currentView{};
    bool nested = false;
    TopicsState topics{};
    QHash<qint64, QString> seqTopics{};
    std::optional<LinkPreview> linkPreview{};
    QList<PendingAttachment> pendingAttachments{};
};

// What a send that failed before its message reached the outbox puts back into the composer.
struct ComposerRestore
{
    ComposerContent composer{};
    QList<PendingAttachment> attachments{};
    std::optional<Message> replyTarget{};
    std::optional<Message> editTarget{};
};

struct ComposerFill
{
    bool text = false;
    bool attachments = false;
};

// What the sender asks of the screen it serves; none is called once the sender is gone.
struct ChatSendScreen
{
    // Empties the composer after the message is built and drops the reply and edit targets;
    // the pending photos stay when told so.
    std::function<void(bool keepAttachments)> clearComposer{};
    std::function<ComposerFill()> composerFill{};
    std::function<void(const ComposerRestore &)> restoreComposer{};
    std::function<void()> clearReplyTarget{};
    // The chat's messages after a send; `switchView` set: the view to show first.
    std::function<void(QList<Message>, std::optional<std::optional<QString>> switchView)>
        applyMessages{};
    std::function<void()> scrollToEnd{};
    std::function<void(std::exception_ptr, const QString &fallback)> showError{};
    std::function<void()> clearError{};
};

class ChatSender : public QObject
{
    Q_OBJECT
public:
    static inline const QString kSendFailed = QStringLiteral("Не удалось отправить сообщение");
    static inline const QString kAnimationFailed = QStringLiteral("Не удалось отправить анимашку");
    static inline const QString kTopicsFailed = QStringLiteral("Не удалось изменить топики");
    static inline const QString kResendRefused =
        QStringLiteral("Сервер не принял сообщение, оно не отправлено");
    static inline const QString kResendWaiting =
        QStringLiteral("Сервер не ответил, сообщение пока не отправлено");

    explicit ChatSender(ChatSendScreen screen, QObject *parent = nullptr);

    // A composer send or an animated emoji is under way.
    bool sending() const { return m_sending; }
    bool isResending(const QString &outboxId) const { return m_resending.contains(outboxId); }

    // The composer's message, or the edit of the own message being edited. Nothing is sent for
    // a blank composer without uploaded photos, while a photo still uploads, or for an edit that
    // changes nothing or would leave the message without text.
    QCoro::Task<void> sendComposer(ChatSendInput input);
    // The emoji the picker gave.
    QCoro::Task<void> sendAnimation(ChatSendInput input, QString emoji);
    // `switchView` set: the view to show afterwards (none: all messages).
    QCoro::Task<void> sendTopicOp(ChatSendInput input, TopicOp op,
                                  std::optional<std::optional<QString>> switchView = {});
    // The own message's outbox entry posted again; a failure says why.
    QCoro::Task<void> retrySend(ChatSendInput input, Message message);

signals:
    void changed();

private:
    void setSending(bool sending);

    ChatSendScreen m_screen;
    bool m_sending = false;
    QSet<QString> m_resending;
};

// The new message from the trimmed composer and its uploaded photos. The previews share what
// the payload leaves of the body limit, measured on the very payload that goes (text, spans,
// reply, link, topic and hint); a preview over its share is made again smaller, or left out
// when none fits.
QCoro::Task<MessagePayload> newMessagePayload(ChatSendInput input, ComposerContent content,
                                              QList<PendingAttachment> uploaded);

} // namespace kiveta
