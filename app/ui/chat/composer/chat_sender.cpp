/*
 * Runs the chat screen's sends as coroutines that may outlive the sender. Each one builds a
 * payload from the input it was given, hands it to the sync engine and then, if the sender still
 * exists, passes the reloaded messages or the failure to the screen's callbacks. Composer and
 * animation sends share one flag and exclude each other, while resends are tracked by outbox id.
 * The input is held by value, so after a wait it stays usable, but members may be touched only
 * once the guarding pointer has been checked.
 */
#include "app/ui/chat/composer/chat_sender.h"

#include "app/core/crash_log.h"
#include "app/messaging/attachments/photo_preparation.h"
#include "app/model/message_body.h"

#include <QPointer>

#include <memory>
#include <stdexcept>

namespace kiveta {

namespace {

TopicChoice choiceOf(const ChatSendInput &input)
{
    return {input.nested, input.currentView, input.replyTarget, input.topics, input.seqTopics};
}

// Only a positive sequence number can be referred to; a target without one gives none, and the
// message goes out as no reply.
std::optional<qint64> replySeqOf(const std::optional<Message> &target)
{
    if (!target || target->seq <= 0)
        return std::nullopt;
    return target->seq;
}

// A resend whose slot the server reports taken is encrypted anew under a new id; the old entry
// goes even when the new one fails.
QCoro::Task<DeliveryState> resendInQueue(std::shared_ptr<SyncEngine> sync,
                                         AccountMessageStore store, GroupRecord group,
                                         OutboxEntry entry)
{
    DeliveryState result = co_await sync->sendEntry(entry, true);
    if (result != DeliveryState::taken)
        co_return result;
    const OutboxEntry fresh = co_await sync->prepareOutgoing(group, entry.payload);
    co_await store.appendOutbox(fresh);
    // Removed only after the fresh entry is stored: a failure between the two steps leaves both
    // entries, never neither.
    co_await store.removeOutboxEntry(entry.id);
    result = co_await sync->sendEntry(fresh);
    co_return result;
}

// None when the entry is no longer in the outbox: a flush delivered it meanwhile.
QCoro::Task<std::optional<DeliveryState>> retryOutboxEntry(std::shared_ptr<SyncEngine> sync,
                                                           AccountMessageStore store,
                                                           GroupRecord group, QString id)
{
    const QList<OutboxEntry> entries = co_await store.outboxEntries(group.id);
    const auto found = std::find_if(entries.cbegin(), entries.cend(),
                                    [&id](const OutboxEntry &entry) { return entry.id == id; });
    if (found == entries.cend())
        co_return std::nullopt;
    const OutboxEntry entry = *found;
    // The lambda is no coroutine itself: it passes its copies by value to resendInQueue, whose own
    // frame keeps them, so the running task does not depend on the lambda's lifetime.
    std::function<QCoro::Task<DeliveryState>()> task = [sync, store, group, entry] {
        return resendInQueue(sync, store, group, entry);
    };
    const DeliveryState result =
        co_await sync->runInGroupQueue<DeliveryState>(group.id, std::move(task));
    co_return result;
}

} // namespace

QCoro::Task<MessagePayload> newMessagePayload(ChatSendInput input, ComposerContent content,
                                              QList<PendingAttachment> uploaded)
{
    MessagePayload payload;
    payload.text = content.text;
    for (const PendingAttachment &attachment : uploaded) {
        // Every attachment passed in must have its upload record, as this dereference does not
        // check; sendComposer picks out only such ones.
        AttachmentRecord record = *attachment.uploaded;
        // Previews are dropped here so that the size measured below is that of the payload without
        // them.
        record.preview.reset();
        payload.files.append(record);
    }
    payload.replyTo = replySeqOf(input.replyTarget);
    payload.mentions = content.mentions;
    payload.formats = content.formats;
    payload.link = linkPreviewFor(content.text, input.linkPreview);
    payload.topic = topicForNewMessage(choiceOf(input));
    if (payload.topic)
        payload.topicHint = topicHintFor(input.topics, payload.topic);
    if (uploaded.isEmpty())
        co_return payload;
    const qsizetype budget =
        previewBudgetPerAttachment(encodeMessagePayload(payload).size(), uploaded.size());
    // Files were appended in the order of `uploaded`, so one index serves both lists. With a
    // budget under 1 the loop does not run and the files go without previews.
    for (qsizetype i = 0; budget >= 1 && i < uploaded.size(); ++i) {
        std::optional<QByteArray> preview = uploaded[i].preview;
        if (preview && preview->size() > budget) {
            // With a budget of 10000, a preview of 9000 bytes goes as it is and one of 40000 is
            // made again from the file. If that gives none, the file is sent without a preview.
            std::optional<QByteArray> smaller = co_await previewThumbnail(uploaded[i].file, budget);
            preview = std::move(smaller);
        }
        payload.files[i].preview = std::move(preview);
    }
    co_return payload;
}

ChatSender::ChatSender(ChatSendScreen screen, QObject *parent)
    : QObject(parent)
    , m_screen(std::move(screen))
{}

void ChatSender::setSending(bool sending)
{
    m_sending = sending;
    emit changed();
}

QCoro::Task<void> ChatSender::sendComposer(ChatSendInput input)
{
    // Turns null when the sender is destroyed during a wait; it is checked again after the waits,
    // before m_screen or the flag is used.
    const QPointer<ChatSender> self(this);
    const bool editing = input.editTarget.has_value();
    const ComposerContent content = trimComposer(input.composer);
    // An edit changes a message's text only: the photos waiting in the composer are not its,
    // they neither count nor go, and stay for the next message.
    QList<PendingAttachment> uploaded;
    bool stillUploading = false;
    if (!editing) {
        for (const PendingAttachment &attachment : input.pendingAttachments) {
            // An attachment that is neither uploaded nor uploading is passed over: it does not go
            // and does not hold the send back.
            if (attachment.uploaded)
                uploaded.append(attachment);
            else if (attachment.uploading())
                stillUploading = true;
        }
    }
    if (m_sending || (content.text.isEmpty() && uploaded.isEmpty()) || stillUploading)
        co_return;
    if (editing && content.text == input.editedText && content.formats == input.editedFormats) {
        m_screen.clearComposer(true);
        co_return;
    }

    // Nothing is awaited between the test of the flag and this line, so a second call cannot slip
    // in between.
    setSending(true);
    m_screen.clearError();
    // The callback given to the engine sets this, so a failure before the message was queued can
    // be told from a later one. After queueing the composer must not be refilled, or the same
    // message could be sent twice.
    const auto handedOver = std::make_shared<bool>(false);
    // A catch block cannot contain co_await, so the exception is carried out of it and dealt with
    // below, where saving a draft has to wait.
    std::exception_ptr failure;
    try {
        MessagePayload payload;
        if (editing) {
            payload.text = content.text;
            payload.edit = EditPayload{input.editTarget->seq, content.text};
            payload.mentions = content.mentions;
            payload.formats = content.formats;
        } else {
            MessagePayload built = co_await newMessagePayload(input, content, uploaded);
            payload = std::move(built);
        }
        // Closed while the previews were made: nothing goes and nothing is kept.
        if (!self)
            co_return;
        // Cleared only once the payload is complete, yet before the engine's wait, so the user can
        // already type the next message. That is why the composer's fill is asked for again on
        // failure.
        m_screen.clearComposer(editing);
        std::function<void()> onQueued = [handedOver] { *handedOver = true; };
        co_await input.sync->send(input.group, payload, std::move(onQueued));
        if (self) {
            const QList<Message> messages = co_await input.sync->messagesOf(input.group.id);
            // Loading the messages is another wait, so the earlier check no longer holds.
            if (self) {
                m_screen.applyMessages(messages, std::nullopt);
                if (!editing)
                    m_screen.scrollToEnd();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !*handedOver) {
        if (self) {
            const ComposerFill fill = m_screen.composerFill();
            // What the user typed since the failure is never overwritten.
            if (!fill.text && (editing || !fill.attachments))
                m_screen.restoreComposer({content, uploaded, input.replyTarget, input.editTarget});
        } else if (!editing && !content.text.isEmpty() && input.drafts) {
            // With no screen left, the text of a new message goes into the chat's draft with its
            // spans, reply and view. Photos are not part of it, and an edit leaves no draft.
            const ChatDraft draft{content.text,      content.formats,
                                  content.mentions,  replySeqOf(input.replyTarget),
                                  input.currentView, {}};
            std::exception_ptr draftFailure;
            try {
                co_await input.drafts->saveDraft(input.group.id, draft);
            } catch (...) {
                draftFailure = std::current_exception();
            }
            if (draftFailure) {
                // There is no screen to show this second failure, so it goes to the log.
                const CrashLog log;
                co_await log.recordError(draftFailure, CrashSource::action);
            }
        }
    }
    if (!self)
        co_return;
    if (failure)
        m_screen.showError(failure, kSendFailed);
    setSending(false);
}

QCoro::Task<void> ChatSender::sendAnimation(ChatSendInput input, QString emoji)
{
    if (m_sending || emoji.isEmpty())
        co_return;
    const QPointer<ChatSender> self(this);
    MessagePayload payload;
    payload.text = emoji;
    payload.sticker = animationKey(emoji);
    // Read from the input, so clearing the screen's reply target below does not lose the reply.
    payload.replyTo = replySeqOf(input.replyTarget);
    payload.topic = topicForNewMessage(choiceOf(input));
    if (payload.topic)
        payload.topicHint = topicHintFor(input.topics, payload.topic);
    setSending(true);
    m_screen.clearError();
    m_screen.clearReplyTarget();
    std::exception_ptr failure;
    try {
        // The queueing moment does not matter here: a failed emoji is only reported, never put
        // back.
        const std::function<void()> noQueueNote;
        co_await input.sync->send(input.group, payload, noQueueNote);
        if (self) {
            const QList<Message> messages = co_await input.sync->messagesOf(input.group.id);
            if (self) {
                m_screen.applyMessages(messages, std::nullopt);
                m_screen.scrollToEnd();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        m_screen.showError(failure, kAnimationFailed);
    setSending(false);
}

// Neither tests nor sets the sending flag, so a topic operation can run beside a message that is
// on its way.
QCoro::Task<void> ChatSender::sendTopicOp(ChatSendInput input, TopicOp op,
                                          std::optional<std::optional<QString>> switchView)
{
    const QPointer<ChatSender> self(this);
    m_screen.clearError();
    MessagePayload payload;
    payload.topicOp = op;
    payload.service = true;
    std::exception_ptr failure;
    try {
        if (encodeMessagePayload(payload).size() <= kMaxMessageBodyBytes) {
            const std::function<void()> noQueueNote;
            co_await input.sync->send(input.group, payload, noQueueNote);
        } else {
            // Too large with its snapshot: the engine sends the chat's snapshot in parts beside
            // the bare operation.
            payload.topicOp->snapshot.clear();
            QList<MessagePayload> bare{payload};
            co_await input.sync->sendTopicSnapshot(input.group, std::move(bare));
        }
        const QList<Message> messages = co_await input.sync->messagesOf(input.group.id);
        if (!self)
            co_return;
        // Two levels of none: an unset outer value leaves the screen's view alone, a set one
        // holding none shows all messages. Hiding a topic without a given view yields the latter;
        // a nested screen never switches.
        std::optional<std::optional<QString>> view;
        if (!input.nested && (switchView || op.action == TopicAction::hide))
            view = switchView.value_or(std::nullopt);
        m_screen.applyMessages(messages, view);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        m_screen.showError(failure, kTopicsFailed);
}

QCoro::Task<void> ChatSender::retrySend(ChatSendInput input, Message message)
{
    const std::optional<QString> id = message.outboxId;
    if (!id || m_resending.contains(*id))
        co_return;
    const QPointer<ChatSender> self(this);
    // Marked per entry, so different messages can be resent at once, while a second tap on the
    // same one returns above.
    m_resending.insert(*id);
    emit changed();
    std::optional<DeliveryState> outcome;
    std::exception_ptr failure;
    try {
        // Thrown inside the try so that a missing store takes the same path as other failures: the
        // mark is removed and the error shown.
        if (!input.store)
            throw std::logic_error("a resend needs the account's outbox");
        outcome = co_await retryOutboxEntry(input.sync, *input.store, input.group, *id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_resending.remove(*id);
    emit changed();
    if (failure) {
        m_screen.showError(failure, kSendFailed);
        co_return;
    }
    // No outcome means the entry had already left the outbox, which counts as success. Any state
    // other than done or refused, even a slot taken again, is reported as still waiting.
    if (outcome && *outcome != DeliveryState::done) {
        const bool refused = *outcome == DeliveryState::refused;
        const std::exception_ptr why = std::make_exception_ptr(std::runtime_error(
            refused ? "the resent message was refused" : "the resent message is still waiting"));
        m_screen.showError(why, refused ? kResendRefused : kResendWaiting);
    }
    std::exception_ptr loadFailure;
    try {
        // The messages are loaded after a refusal or a wait too, so the list shows the entry's
        // present state.
        const QList<Message> messages = co_await input.sync->messagesOf(input.group.id);
        if (self)
            m_screen.applyMessages(messages, std::nullopt);
    } catch (...) {
        loadFailure = std::current_exception();
    }
    if (loadFailure && self)
        m_screen.showError(loadFailure, kSendFailed);
}

} // namespace kiveta
