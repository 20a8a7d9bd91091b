/*
 * Drives one chat screen: it loads messages into the model, keeps the composer with its draft,
 * reply and edit, and hands sends to the sender, emitting changed when the screen should read it
 * again. open sets up the listeners and starts the first refresh, which shows stored messages
 * before it asks the server. Coroutines that touch the screen after a wait take a mark from m_life
 * first and test it afterwards, because the screen may be gone by then. leave saves the draft and
 * ends the listeners; the destructor calls it for an opened screen.
 */
#include "app/ui/chat/state/chat_screen_state.h"

#include "app/chats/contacts/contact_names_controller.h"
#include "app/chats/group_queries.h"
#include "app/chats/read_count.h"
#include "app/core/crash_log.h"
#include "app/core/display_settings.h"
#include "app/core/guarded_task.h"
#include "app/core/keyed_chain.h"
#include "app/messaging/attachments/attachment_store.h"
#include "app/messaging/cursors/unread_marker.h"
#include "app/messaging/outbox/author_key.h"
#include "app/messaging/receipts/receipt_controller.h"
#include "app/messaging/sync/sync_engine.h"
#include "app/server/api_failure.h"
#include "app/server/realtime_client.h"
#include "app/ui/chat/composer/composer_spans.h"
#include "app/ui/chat/state/recent_emojis.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace kiveta {

namespace {

using std::chrono::milliseconds;

// Finishes the gate whether the task succeeds or throws. The isDone test is needed because the
// timer in waitAtMost may have finished it already.
QCoro::Task<void> openWhenDone(QCoro::Task<qint64> task, std::shared_ptr<ChainLink> gate)
{
    // A failed deletion sync is not this wait's to report: the refresh syncs deletions again
    // after its fetch, where a failure counts.
    try {
        co_await std::move(task);
    } catch (...) {
    }
    if (!gate->isDone())
        gate->finish();
}

// Returns when the task ends or the limit passes, whichever comes first. Passing the limit does
// not cancel the task: it runs on under spawnGuarded and only this wait ends.
QCoro::Task<void> waitAtMost(QCoro::Task<qint64> task, milliseconds limit)
{
    auto gate = std::make_shared<ChainLink>();
    spawnGuarded(openWhenDone(std::move(task), gate));
    // The lambda holds its own pointer to the gate, so the gate still exists when the timer fires
    // after the wait is over.
    QTimer::singleShot(limit, gate.get(), [gate] {
        if (!gate->isDone())
            gate->finish();
    });
    co_await gate->wait();
}

// Deletes the message only if pendingDeletes returns it, and gives 0 otherwise. The arguments are
// values, so they live in the coroutine and do not depend on the screen.
QCoro::Task<qint64> deleteKnownSeqs(std::shared_ptr<SyncEngine> sync, AccountMessageStore store,
                                    QString chatId, qint64 seq)
{
    const QList<qint64> asked{seq};
    const QList<qint64> known = co_await sync->pendingDeletes(chatId, asked);
    if (known.isEmpty())
        co_return 0;
    const qint64 deleted = co_await store.deleteMessages(chatId, known);
    co_return deleted;
}

// This and the next wrappers take the shared pointer by value, which keeps the service alive until
// the call ends even if the screen is destroyed meanwhile.
QCoro::Task<void> sendReceiptNow(std::shared_ptr<ReceiptController> receipts, QString chatId)
{
    co_await receipts->sendNow(std::move(chatId));
}

QCoro::Task<void> loadReceipts(std::shared_ptr<ReceiptController> receipts)
{
    co_await receipts->load();
}

QCoro::Task<void> fetchReceipts(std::shared_ptr<ReceiptController> receipts, GroupRecord group)
{
    co_await receipts->fetchGroup(std::move(group));
}

QCoro::Task<void> removeDecryptedCopies(std::shared_ptr<AttachmentStore> attachments)
{
    co_await deletePlainAttachmentFiles(*attachments);
    co_await cleanAttachmentCache(attachments->cacheFolder());
}

// A seq of 0 counts as no message, so 0 is not saved as the reply of a draft.
std::optional<qint64> seqOf(const std::optional<Message> &message)
{
    if (!message || message->seq == 0)
        return std::nullopt;
    return message->seq;
}

} // namespace

// m_group starts as a copy of the opening group and is the one that reloads replace, while
// m_params.group stays as it was given; read m_group for the current state. m_params has to be
// declared before m_group, whose initialiser reads it.
ChatScreenState::ChatScreenState(ChatScreenParams params, QObject *parent)
    : QObject(parent)
    , m_params(std::move(params))
    , m_group(m_params.group)
    , m_quickReactions(defaultQuickReactions())
    , m_composer(std::make_unique<ComposerTextController>())
    , m_linkPreview(std::make_unique<LinkPreviewState>(net::networkModule().newPreviewFetcher(
          net::NetworkModule::PreviewHosts::publicOnly)))
{
    m_draftTimer = m_life.timer(kDraftDelay, true, [this] { spawnGuarded(saveComposerDraft()); });
    // A coarse timer may fire early, in the middle of a word being typed.
    m_draftTimer->setTimerType(Qt::PreciseTimer);
    m_life.listen(m_linkPreview.get(), &LinkPreviewState::changed, [this] { emit changed(); });
    m_life.listen(m_composer.get(), &ComposerTextController::changed,
                  [this] { onComposerChanged(); });
    m_sender = new ChatSender(sendScreen(), this);
    m_life.listen(m_sender, &ChatSender::changed, [this] { emit changed(); });
}

// The sender is deleted here by hand because its callbacks use this object's members. Left to
// QObject, it would be deleted as a child only after those members were destroyed.
ChatScreenState::~ChatScreenState()
{
    if (m_opened)
        leave();
    // Sends still under way see their screen gone from here on.
    delete m_sender;
}

// Works once; later calls return at once. A chat closed for sending still loads its stored
// messages and receipts, but loads no draft and gets no live listeners.
void ChatScreenState::open()
{
    if (m_opened)
        return;
    m_opened = true;
    if (m_params.nested)
        m_model.setView(m_params.initialView);
    if (m_params.contactNames)
        m_life.listen(m_params.contactNames, &ContactNamesController::changed,
                      [this] { emit changed(); });
    // Has to come before refresh, which looks at the cursors to decide whether the list can be
    // laid out from stored messages.
    reloadCursors();
    spawnGuarded(refresh());
    if (const std::shared_ptr<ReceiptController> &receipts = m_params.receipts) {
        m_life.listen(&receipts->changeCount(), &ObservableSignals::changed, [this] {
            emit changed();
            reloadCursors();
            reportUnread(false);
        });
        spawnGuarded(loadReceipts(receipts));
    }
    if (m_params.preferences)
        m_quickReactions = loadRecentEmojis(*m_params.preferences);
    if (!isSendingClosed())
        spawnGuarded(loadDraft());
    if (isSendingClosed())
        return;

    SyncEngine &sync = *m_params.syncEngine;
    // The signal tells only of later changes, so a chat already known to be gone is looked up
    // here.
    m_chatGone = sync.goneGroups().contains(m_group.id);
    m_life.listen(&sync.events(), &SyncEngineEvents::groupGone,
                  [this](const QString &groupId) { onGroupAccessChanged(groupId); });
    if (RealtimeClient *realtime = m_params.realtime) {
        m_life.listen(realtime, &RealtimeClient::messageArrived,
                      [this](const MessageArrived &event) { onMessageArrived(event); });
        m_life.listen(realtime, &RealtimeClient::messageDeleted,
                      [this](const MessageDeleted &event) { onMessageDeleted(event); });
        m_life.listen(realtime, &RealtimeClient::groupUpdated,
                      [this](const GroupUpdated &event) { onGroupEvent(event.groupId, false); });
        m_life.listen(realtime, &RealtimeClient::groupCommitted,
                      [this](const GroupCommitted &event) { onGroupEvent(event.groupId, true); });
        // Events may have been missed while the connection was down, so each connect refreshes.
        m_life.listen(realtime, &RealtimeClient::connected,
                      [this] { spawnGuarded(refresh()); });
    }
    if (qGuiApp) {
        m_appState = QGuiApplication::applicationState();
        m_life.listen(qGuiApp, &QGuiApplication::applicationStateChanged,
                      [this](Qt::ApplicationState state) { onApplicationStateChanged(state); });
    }
}

// Runs its body once, even when the owner calls it and the destructor follows. The draft save
// comes before dispose and while the members still hold the composer's content.
void ChatScreenState::leave()
{
    if (m_left)
        return;
    m_left = true;
    spawnGuarded(saveComposerDraft());
    if (m_params.receipts)
        spawnGuarded(sendReceiptNow(m_params.receipts, m_group.id));
    // A topic screen's parent still shows the same decrypted photos; the screen of the chat
    // removes them when it goes.
    if (!m_params.nested && m_params.attachments)
        spawnGuarded(removeDecryptedCopies(m_params.attachments));
    m_life.dispose();
    // The timer belongs to the lifetime just disposed of. restartDraftTimer and saveComposerDraft
    // test for null, so late composer changes leave it alone.
    m_draftTimer = nullptr;
    m_linkPreview->dismiss();
}

ChatListArea ChatScreenState::listArea() const
{
    return chatListArea(m_model, {m_refreshing, m_firstRefreshDone, m_offlineNote,
                                  m_params.unreadCount});
}

// m_topicListShown alone is not enough: a nested screen, a direct chat or a chat with topics off
// shows messages even when it is set.
bool ChatScreenState::isTopicListShown() const
{
    return !m_params.nested && m_params.topicsEnabled && !m_group.isDirect && m_topicListShown;
}

// Works in two passes. The first shows what is stored locally; the second, skipped for a closed
// chat, flushes, fetches and reads the messages again. What the waits need is copied to locals
// here, and after a wait no member may be used until alive was tested.
QCoro::Task<void> ChatScreenState::refresh()
{
    const ScreenLifetime::Mark alive = m_life.mark();
    const std::shared_ptr<SyncEngine> sync = m_params.syncEngine;
    const std::shared_ptr<ReceiptController> receipts = m_params.receipts;
    const QString chatId = m_group.id;
    const TimingLog timing = m_timing;
    clearError();
    m_refreshing = true;
    emit changed();

    std::exception_ptr failure;
    try {
        // Syncing deletions first keeps deleted messages out of the first pass, but the wait is
        // limited so that a slow server does not hold back the stored list.
        if (!isSendingClosed())
            co_await waitAtMost(sync->syncDeletionsQueued(chatId), kDeletionWait);
        const std::function<QCoro::Task<QList<Message>>()> load = [sync, chatId] {
            return sync->messagesOf(chatId);
        };
        const std::function<qint64(const QList<Message> &)> sizeOf =
            [](const QList<Message> &messages) { return qint64(messages.size()); };
        const QList<Message> stored = co_await timing.timed(load, sizeOf);
        if (!alive)
            co_return;
        applyMessages(stored);
        m_loadedOnce = true;
        emit changed();
        applyPendingDraft();
        // Only the first load jumps; later refreshes leave the scroll position alone. The zero
        // delay lets the list take the new rows first.
        if (m_params.jumpSeq && !m_jumpScheduled) {
            m_jumpScheduled = true;
            const qint64 seq = *m_params.jumpSeq;
            m_life.after(milliseconds(0), [this, seq] { jumpToMessage(seq); });
        }
        // With no cursors yet, the opener's unread count places the split once the server
        // brought the latest messages.
        const bool waitForNetwork = !containsGeneralTopic(m_model.cursors()) && !isSendingClosed()
                                    && m_params.unreadCount.value_or(0) > 0;
        // With no cursors and an unread count of 5 the layout waits for the fetch; with a count of
        // 0 or none it is built at once. If the fetch fails, finishRefresh builds it.
        if (!m_model.layout().built && !waitForNetwork) {
            layoutList(m_params.unreadCount);
            emit changed();
        }
        if (!isSendingClosed()) {
            const GroupRecord group = m_group;
            co_await sync->flushGroupQueued(chatId);
            co_await sync->fetchGroup(group);
            if (!alive)
                co_return;
            m_offlineNote = false;
            if (receipts)
                spawnGuarded(fetchReceipts(receipts, group));
            co_await sync->syncDeletionsQueued(chatId);
            const QList<Message> fetched = co_await sync->messagesOf(chatId);
            if (!alive)
                co_return;
            // An unchanged list is not applied again, which spares the view a rebuild when the
            // fetch brought nothing new.
            if (listSignature(fetched) != m_model.signature()) {
                applyMessages(fetched);
                emit changed();
            }
            if (isTopicListShown())
                co_await seedTopicCursors(fetched);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The screen is gone, so its members and error text are out of reach. A 404 is still reported
    // through the local pointer, so the engine learns that the group is gone.
    if (!alive) {
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const ApiException &error) {
            if (error.status == 404)
                sync->markGroupGone(chatId);
        } catch (...) {
        }
        co_return;
    }
    if (failure) {
        // A handler that throws must not skip finishRefresh, or m_refreshing would stay true. The
        // exception is therefore kept, the refresh finished, and only then passed on to the
        // caller.
        std::exception_ptr handlingFailure;
        try {
            handleRefreshFailure(failure);
        } catch (...) {
            handlingFailure = std::current_exception();
        }
        if (handlingFailure) {
            finishRefresh();
            std::rethrow_exception(handlingFailure);
        }
    }
    finishRefresh();
}

// A 404 marks the group gone and sets no error text. Another API failure shows its own message and
// is recorded only if it carries a status, so a 500 is both shown and recorded. Other exceptions
// go through showActionError with the refresh fallback.
void ChatScreenState::handleRefreshFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        if (error.status == 404)
            m_params.syncEngine->markGroupGone(m_group.id);
        else if (error.status)
            spawnGuarded(CrashLog().recordError(failure, CrashSource::action));
        m_chatGone = m_params.syncEngine->goneGroups().contains(m_group.id);
        if (error.status != 404)
            m_errorText = error.message;
    } catch (...) {
        showActionError(failure, kRefreshFailed);
    }
}

// The first refresh counts as done only once messages were loaded, so a failed read of the store
// leaves that step to a later refresh.
void ChatScreenState::finishRefresh()
{
    m_refreshing = false;
    if (m_loadedOnce && !m_firstRefreshDone) {
        m_firstRefreshDone = true;
        // The note needs both an error and unread messages known to the chat list, since those may
        // be missing from the stored ones.
        m_offlineNote = !isSendingClosed() && m_errorText && m_params.unreadCount.value_or(0) > 0;
    }
    if (m_loadedOnce && !m_model.layout().built)
        layoutList(m_params.unreadCount);
    emit changed();
}

// The returned function may outlive the controller. The QPointer becomes null then, and the
// function gives no alias.
AliasOf ChatScreenState::aliasOf() const
{
    const QPointer<ContactNamesController> names = m_params.contactNames;
    return [names](const QString &userId) -> std::optional<QString> {
        return names ? names->aliasOf(userId) : std::nullopt;
    };
}

// Members whose removal is pending are included, so their messages still map to a user.
AuthorKeyOf ChatScreenState::authorOf() const
{
    QList<MemberDevice> devices;
    for (const MemberRecord &member : m_group.members + m_group.pendingRemovals)
        devices.append({member.deviceId, member.userId});
    return authorKeyOf(devices, m_params.ownDeviceId);
}

// The order matters: messages are set first because the topics are looked up in the model, the
// view is corrected before deriveView, and the layout comes last. A view of none is the chat
// without a topic filter; an empty id is the general topic.
void ChatScreenState::applyMessages(QList<Message> messages)
{
    m_model.setMessages(std::move(messages), authorOf());
    prepareTopicList();
    const std::optional<QString> &view = m_model.view();
    if (view && !view->isEmpty()) {
        const std::optional<TopicRecord> topic = m_model.topics().topicById(view);
        // The main screen drops a view whose topic is missing or hidden. A topic screen closes
        // itself only for a hidden topic, with one notice however many refreshes follow.
        if (!m_params.nested && (!topic || topic->hidden)) {
            m_model.setView(std::nullopt);
        } else if (m_params.nested && topic && topic->hidden && !m_hiddenTopicNoticed) {
            m_hiddenTopicNoticed = true;
            // Delayed so that the screen is not asked to close in the middle of applying messages.
            m_life.after(milliseconds(0), [this] {
                showSnack(kTopicHidden);
                emit closeRequested();
            });
        }
    }
    m_model.deriveView();
    // A built layout is kept while its view stays the same. A rebuild passes no hint, because the
    // opener's unread count serves only the first layout.
    if (m_model.layout().built && m_model.view() != m_model.layout().view)
        layoutList(std::nullopt);
    if (m_model.layout().built)
        reportUnread(false);
}

// Decides between list and messages until the first load is done, so a later change of the setting
// or the topics does not swap the screen under the user.
void ChatScreenState::prepareTopicList()
{
    if (m_loadedOnce)
        return;
    m_topicListShown =
        topicsAsListSetting().value() && !m_model.topics().visibleTopics().isEmpty();
    if (!isTopicListShown() || m_topicListSaveDone)
        return;
    // Saved before the flag below is set and the composer emptied: saveComposerDraft refuses to
    // write from then on, which keeps the emptied composer from replacing the draft.
    saveDraftBeforeTopicList();
    m_topicListSaveDone = true;
    m_life.after(milliseconds(0), [this] {
        if (isTopicListShown())
            resetComposer();
    });
}

bool ChatScreenState::hintCounts() const
{
    return !m_firstRefreshDone && !isSendingClosed();
}

void ChatScreenState::layoutList(std::optional<qint64> unreadHint)
{
    m_model.layoutList(unreadHint, hintCounts());
}

// Applying the same messages again derives the rows of the new view. The list is passed by value,
// so the model does not read from the list it is replacing.
void ChatScreenState::showView(std::optional<QString> view)
{
    m_model.setView(std::move(view));
    applyMessages(m_model.allMessages());
    emit changed();
}

void ChatScreenState::reloadCursors()
{
    if (!m_params.topicCursors)
        return;
    m_model.setCursors(m_params.topicCursors->topicCursorOf(m_group.id));
    m_model.rebuildSummaries();
    emit changed();
}

// An unknown count is not reported. Without force a repeated count is left out too: 3, 3, 2 calls
// the callback twice.
void ChatScreenState::reportUnread(bool force)
{
    const std::optional<int> count = m_model.chatUnreadCount();
    if (!count)
        return;
    if (!force && m_reportedUnread == count)
        return;
    m_reportedUnread = count;
    if (m_params.onUnreadChanged)
        m_params.onUnreadChanged(m_group.id);
}

// Nothing is stored while a topic screen covers this one, since the rows beneath it are not being
// read.
QCoro::Task<void> ChatScreenState::markSeenUpTo(int generation, QList<qsizetype> indices)
{
    const std::optional<qint64> seq = m_model.takeSeen(generation, indices);
    if (!seq || m_covered || !m_params.topicCursors)
        co_return;
    CursorMap raised;
    // In a topic view only that topic's cursor is raised. Without a view the rows belong to the
    // whole chat, so the main key, each topic and the all-topics key get the same seq.
    if (const std::optional<QString> &view = m_model.view()) {
        raised.insert(*view, *seq);
    } else {
        raised.insert(kMainTopicKey, *seq);
        for (const TopicRecord &topic : m_model.topics().topics)
            raised.insert(topic.id, *seq);
        raised.insert(kAllTopicsKey, *seq);
    }
    const ScreenLifetime::Mark alive = m_life.mark();
    const TopicCursorStore store = *m_params.topicCursors;
    const CursorMap cursors = co_await store.mergeMax(m_group.id, raised);
    if (!alive)
        co_return;
    m_model.setCursors(cursors);
    reportUnread(true);
    if (m_params.receipts)
        m_params.receipts->armChatTimer(m_group);
    m_model.rebuildSummaries();
    emit changed();
}

// Gives the topics their first cursors, worked out from the chat list's read count, with 0 when it
// is unknown. Existing cursors for the general topic mean there is nothing to seed.
QCoro::Task<void> ChatScreenState::seedTopicCursors(QList<Message> messages)
{
    if (m_seeded || containsGeneralTopic(m_model.cursors()) || !m_params.topicCursors)
        co_return;
    // Set before the wait, so a second refresh running meanwhile does not seed again.
    m_seeded = true;
    const std::optional<qint64> seq =
        unreadMarkerSeq(messages, m_group.joinedAtSeq, m_group.messageCount, m_group.messageSeq,
                        m_params.readCount.value_or(0));
    if (!seq)
        co_return;
    QStringList keys;
    for (const TopicRecord &topic : m_model.topics().topics)
        keys.append(topic.id);
    const ScreenLifetime::Mark alive = m_life.mark();
    const TopicCursorStore store = *m_params.topicCursors;
    const CursorMap cursors = co_await store.saveCursor(m_group.id, keys, *seq);
    if (!alive)
        co_return;
    m_model.setCursors(cursors);
    m_model.rebuildSummaries();
    emit changed();
}

// A message in the shown view, or in a chat shown without one, is scrolled to directly. If it
// belongs to another topic, the main screen opens a topic screen for it, while a topic screen
// switches its own view. An unloaded message is ignored.
void ChatScreenState::jumpToMessage(qint64 seq)
{
    const std::optional<Message> message = m_model.messageBySeq(seq);
    if (!message || !m_life.mounted())
        return;
    const std::optional<QString> topic = m_model.topicOfSeq(seq);
    const std::optional<QString> view = m_model.view();
    if (view && topic && *topic != *view) {
        const bool listed = m_model.topics().topicById(topic).has_value();
        if (!m_params.nested) {
            openTopicScreen(listed ? *topic : QString(), seq);
            return;
        }
        // For a topic that is not listed, a topic screen drops the filter, while the main screen
        // above opens the general topic.
        m_model.setView(listed ? topic : std::nullopt);
        applyMessages(m_model.allMessages());
        emit changed();
    }
    const QString key = messageKey(*message);
    // The current rows may not include the message, and then there is nothing to scroll to.
    if (!m_model.keyIndex().contains(key))
        return;
    // After the list took the rows of a switched view.
    m_life.after(milliseconds(0), [this, key] { emit jumpRequested(key); });
}

// m_covered stays set until topicScreenClosed, so the owner has to call that when the topic screen
// goes; otherwise this screen stops marking messages as seen.
void ChatScreenState::openTopicScreen(QString topicId, std::optional<qint64> seq)
{
    m_covered = true;
    emit topicScreenRequested(m_params.forTopic(m_group, std::move(topicId), seq));
}

// The topic screen wrote to the same cursor and message stores, so both are read again here. Only
// stored messages are read, without a fetch.
QCoro::Task<void> ChatScreenState::topicScreenClosed()
{
    m_covered = false;
    reloadCursors();
    const ScreenLifetime::Mark alive = m_life.mark();
    const std::shared_ptr<SyncEngine> sync = m_params.syncEngine;
    const QList<Message> messages = co_await sync->messagesOf(m_group.id);
    if (!alive)
        co_return;
    applyMessages(messages);
    emit changed();
}

// m_lastComposerText is the text that the mention positions refer to. Code that fills the composer
// with ready mentions has to set it before setText, so that this handler finds both texts equal
// and does not shift the mentions again.
void ChatScreenState::onComposerChanged()
{
    restartDraftTimer();
    const QString &text = m_composer->text();
    if (text != m_lastComposerText) {
        m_composerMentions = shiftMentionSpans(m_composerMentions, text, m_lastComposerText);
        m_lastComposerText = text;
    }
    m_linkPreview->scheduleLinkPreview(text);
    emit changed();
}

// The draft stores the reply too, so a change of target starts the timer even when the text stays
// the same.
void ChatScreenState::setReplyTarget(std::optional<Message> target)
{
    m_replyTarget = std::move(target);
    restartDraftTimer();
    emit changed();
}

void ChatScreenState::setEditTarget(std::optional<Message> target)
{
    m_editTarget = std::move(target);
    m_linkPreview->setEditing(m_editTarget.has_value());
    if (m_editTarget)
        m_linkPreview->clear();
    emit changed();
}

// The mentions go first, so the change that clearing the text causes finds no old spans to shift.
void ChatScreenState::resetComposer()
{
    m_composerMentions.clear();
    m_composer->clearAll();
}

void ChatScreenState::restartDraftTimer()
{
    if (m_draftTimer)
        m_draftTimer->start();
}

// Text and formats go into the composer at once. The reply and the view need the loaded messages,
// so they wait in m_pendingDraft for applyPendingDraft.
QCoro::Task<void> ChatScreenState::loadDraft()
{
    if (!m_params.draftStore) {
        m_draftLoaded = true;
        co_return;
    }
    const ScreenLifetime::Mark alive = m_life.mark();
    DraftStore store = *m_params.draftStore;
    const QString chatId = m_group.id;
    std::optional<ChatDraft> draft;
    if (m_params.nested)
        draft = co_await store.readViewDraft(chatId, m_params.initialView);
    else
        draft = co_await store.readDraft(chatId);
    if (!alive)
        co_return;
    // Set before the return below, because saving has to be allowed even when there is no draft or
    // the user has already typed; typed text wins over the stored one.
    m_draftLoaded = true;
    if (!draft || isTopicListShown() || !m_composer->text().isEmpty())
        co_return;
    m_loadedDraftText = draft->text;
    m_composerMentions = draft->mentions;
    m_lastComposerText = draft->text;
    m_pendingDraft = draft;
    m_draftViewKnown = true;
    m_draftView = draft->view;
    m_composer->setText(draft->text);
    m_composer->setSpans(draft->formats);
    applyPendingDraft();
}

// loadDraft and refresh both call this, since the draft and the messages may arrive in either
// order. It acts once both are there, and only once, because the pending draft is taken out.
void ChatScreenState::applyPendingDraft()
{
    if (!m_pendingDraft || !m_loadedOnce || !m_life.mounted())
        return;
    const ChatDraft draft = *m_pendingDraft;
    m_pendingDraft.reset();
    const std::optional<Message> target =
        draft.replyTo ? m_model.messageBySeq(*draft.replyTo) : std::nullopt;
    if (!m_params.nested) {
        // On the main screen a deleted topic makes the view invalid. The reply is still restored
        // if its message exists; with neither, only the text remains.
        const bool viewValid = !draft.view || draft.view->isEmpty()
                               || m_model.topics().topicById(draft.view).has_value();
        if (!target && !viewValid)
            return;
        m_replyTarget = target;
        if (viewValid && draft.view) {
            m_model.setView(draft.view);
            applyMessages(m_model.allMessages());
        }
        emit changed();
        return;
    }
    const std::optional<QString> &view = m_model.view();
    // A message without a known topic counts as one of the general topic, the empty id. A reply
    // that belongs to another topic than this screen's is dropped with a notice.
    if (target && view && m_model.topicOfSeq(target->seq).value_or(QString()) != *view) {
        m_replyTarget.reset();
        showSnack(kReplyElsewhere);
        return;
    }
    m_replyTarget = target;
    emit changed();
}

// leave starts this while the screen is going away, so members are read before the first wait and
// only locals after it. An edit is not saved, as its text belongs to a message already sent.
QCoro::Task<void> ChatScreenState::saveComposerDraft()
{
    if (m_draftTimer)
        m_draftTimer->stop();
    // Until the stored draft was read, an empty composer would write over it.
    if (!m_draftLoaded || isSendingClosed() || m_editTarget || !m_params.draftStore)
        co_return;
    // The draft was saved before the composer was emptied for the topic list; saving now would
    // overwrite it with nothing.
    if (m_topicListSaveDone || isTopicListShown())
        co_return;
    const std::optional<QString> view = m_model.view();
    // When the view changed since the draft was loaded or last saved, the old view's copy is
    // emptied first. A draft loaded for topic a and saved in topic b clears a and writes b, so it
    // does not appear twice.
    const bool moved = m_draftViewKnown && m_draftView != view;
    const std::optional<QString> oldView = m_draftView;
    m_draftViewKnown = true;
    m_draftView = view;
    DraftStore store = *m_params.draftStore;
    const QString chatId = m_group.id;
    const ChatDraft draft{m_composer->text(), m_composer->spans(), m_composerMentions,
                          seqOf(m_replyTarget), view, {}};
    if (moved)
        co_await store.emptyDraftForView(chatId, oldView);
    co_await store.saveDraft(chatId, draft);
}

// Text equal to the loaded draft needs no write, and before a draft is loaded an untouched
// composer compares equal to the empty string. Text the user has emptied clears the stored draft.
void ChatScreenState::saveDraftBeforeTopicList()
{
    if (isSendingClosed() || m_editTarget || !m_params.draftStore)
        return;
    const QString text = m_composer->text();
    if (text == m_loadedDraftText.value_or(QString()))
        return;
    const std::optional<QString> view = m_draftViewKnown ? m_draftView : m_model.view();
    DraftStore store = *m_params.draftStore;
    if (text.isEmpty()) {
        spawnGuarded(store.emptyDraftForView(m_group.id, view));
        return;
    }
    // The first load gets here before applyPendingDraft has run, so a reply still waiting in the
    // pending draft is kept from there.
    const std::optional<qint64> replyTo =
        m_replyTarget ? seqOf(m_replyTarget)
                      : (m_pendingDraft ? m_pendingDraft->replyTo : std::nullopt);
    spawnGuarded(store.saveDraft(
        m_group.id, ChatDraft{text, m_composer->spans(), m_composerMentions, replyTo, view, {}}));
}

// Leaves the reply and edit targets as they are. Callers drop them: cancelEdit the edit, and the
// sender's clearComposer callback both.
void ChatScreenState::clearComposerAfterSend()
{
    m_composerMentions.clear();
    if (m_params.draftStore) {
        DraftStore store = *m_params.draftStore;
        spawnGuarded(store.emptyDraftForView(m_group.id, m_model.view()));
    }
    m_linkPreview->clear();
    m_composer->clearAll();
    emit changed();
}

void ChatScreenState::cancelEdit()
{
    clearComposerAfterSend();
    setEditTarget(std::nullopt);
}

// Fills the composer with the latest edit's text, formats and mentions, or the message's own when
// it was not edited. The mentions and m_lastComposerText come before setText, and the spans after
// the text they point into. The reply is dropped.
void ChatScreenState::startEdit(const Message &message)
{
    m_linkPreview->clear();
    m_linkPreview->setEditing(true);
    const QString text = m_model.effectiveText(message);
    const auto edit = m_model.edits().constFind(message.seq);
    m_composerMentions =
        edit != m_model.edits().constEnd() ? edit->mentions : message.payload.mentions;
    m_lastComposerText = text;
    m_composer->setText(text);
    m_composer->setSpans(m_model.effectiveFormats(message));
    m_editTarget = message;
    m_replyTarget.reset();
    emit changed();
}

// Searches the shown rows from the newest back, so in a topic view it finds the last message of
// that topic. False means that no edit was started.
bool ChatScreenState::editLastOwnMessage()
{
    if (isSendingClosed())
        return false;
    const QList<Message> &visible = m_model.visible();
    for (auto it = visible.crbegin(); it != visible.crend(); ++it) {
        const Message &message = *it;
        const MessagePayload &payload = message.payload;
        // A message still on its way has an outbox id or no positive seq, so it is passed over, as
        // are deleted and undecrypted ones.
        if (message.own && !message.deleted && message.decrypted && message.seq > 0 &&
            !message.outboxId && message.isPlain() && !payload.sticker && !payload.place &&
            !payload.track) {
            startEdit(message);
            return true;
        }
    }
    return false;
}

// One call drops one thing, the edit before the reply, and the result tells the caller whether
// there was anything to drop.
bool ChatScreenState::cancelReplyOrEdit()
{
    if (m_editTarget) {
        cancelEdit();
        return true;
    }
    if (m_replyTarget) {
        setReplyTarget(std::nullopt);
        return true;
    }
    return false;
}

// Gathers a snapshot by value, so what is typed or switched after a send has started does not
// change that send. For an edit it also carries the text and formats shown before it.
ChatSendInput ChatScreenState::sendInput() const
{
    ChatSendInput input;
    input.group = m_group;
    input.sync = m_params.syncEngine;
    input.drafts = m_params.draftStore;
    input.store = m_params.messageStore;
    input.ownDeviceId = m_params.ownDeviceId;
    input.composer = {m_composer->text(), m_composer->spans(), m_composerMentions};
    input.replyTarget = m_replyTarget;
    input.editTarget = m_editTarget;
    if (m_editTarget) {
        input.editedText = m_model.effectiveText(*m_editTarget);
        input.editedFormats = m_model.effectiveFormats(*m_editTarget);
    }
    input.currentView = m_model.view();
    input.nested = m_params.nested;
    input.topics = m_model.topics();
    if (m_replyTarget) {
        if (const std::optional<QString> topic = m_model.topicOfSeq(m_replyTarget->seq))
            input.seqTopics.insert(m_replyTarget->seq, *topic);
    }
    input.linkPreview = m_linkPreview->preview();
    return input;
}

// The callbacks hold a bare this, which is why the destructor deletes the sender before the
// members go. Those that replace the composer's text follow the same order as startEdit.
ChatSendScreen ChatScreenState::sendScreen()
{
    ChatSendScreen screen;
    screen.clearComposer = [this](bool) {
        clearComposerAfterSend();
        m_replyTarget.reset();
        m_editTarget.reset();
        m_linkPreview->setEditing(false);
        emit changed();
    };
    screen.composerFill = [this] { return ComposerFill{!m_composer->text().isEmpty(), false}; };
    screen.restoreComposer = [this](const ComposerRestore &restore) {
        m_composerMentions = restore.composer.mentions;
        m_lastComposerText = restore.composer.text;
        m_replyTarget = restore.replyTarget;
        m_editTarget = restore.editTarget;
        m_linkPreview->setEditing(m_editTarget.has_value());
        m_composer->setText(restore.composer.text);
        m_composer->setSpans(restore.composer.formats);
        emit changed();
    };
    screen.clearReplyTarget = [this] { setReplyTarget(std::nullopt); };
    // The outer optional says whether to switch views, the inner one to which: none keeps the
    // view, while an inner none removes the topic filter.
    screen.applyMessages = [this](QList<Message> messages,
                                  std::optional<std::optional<QString>> view) {
        if (view)
            m_model.setView(*view);
        applyMessages(std::move(messages));
        emit changed();
    };
    screen.scrollToEnd = [this] { emit latestRequested(); };
    screen.showError = [this](std::exception_ptr error, const QString &fallback) {
        showActionError(error, fallback);
    };
    screen.clearError = [this] { clearError(); };
    return screen;
}

// The snapshot is built here in full before the sender starts its work, as in the other send
// methods below.
QCoro::Task<void> ChatScreenState::sendComposer()
{
    return m_sender->sendComposer(sendInput());
}

QCoro::Task<void> ChatScreenState::sendAnimation(QString emoji)
{
    return m_sender->sendAnimation(sendInput(), std::move(emoji));
}

QCoro::Task<void> ChatScreenState::sendTopicOp(TopicOp op,
                                               std::optional<std::optional<QString>> switchView)
{
    return m_sender->sendTopicOp(sendInput(), std::move(op), std::move(switchView));
}

QCoro::Task<void> ChatScreenState::retrySend(Message message)
{
    return m_sender->retrySend(sendInput(), std::move(message));
}

std::optional<QString> ChatScreenState::topicForNewMessage() const
{
    const ChatSendInput input = sendInput();
    // The qualifier is needed because the method hides the free function of the same name.
    return kiveta::topicForNewMessage(
        {input.nested, input.currentView, input.replyTarget, input.topics, input.seqTopics});
}

void ChatScreenState::hideLinkPreview()
{
    m_linkPreview->dismiss();
}

void ChatScreenState::onMessageArrived(const MessageArrived &event)
{
    if (event.groupId == m_group.id)
        spawnGuarded(refresh());
}

void ChatScreenState::onMessageDeleted(const MessageDeleted &event)
{
    if (event.groupId == m_group.id)
        spawnGuarded(deleteAndRefresh(event.seq));
}

// The deletion goes through the engine's queue for this chat. The refresh follows even when
// nothing was deleted or there is no store, but not once the screen is gone.
QCoro::Task<void> ChatScreenState::deleteAndRefresh(qint64 seq)
{
    const ScreenLifetime::Mark alive = m_life.mark();
    const std::shared_ptr<SyncEngine> sync = m_params.syncEngine;
    const QString chatId = m_group.id;
    if (m_params.messageStore) {
        const AccountMessageStore store = *m_params.messageStore;
        // An ordinary lambda that only starts deleteKnownSeqs; the captures are copied into that
        // coroutine's arguments.
        const std::function<QCoro::Task<qint64>()> deletion = [sync, store, chatId, seq] {
            return deleteKnownSeqs(sync, store, chatId, seq);
        };
        co_await sync->runInGroupQueue(chatId, deletion);
    }
    if (alive)
        co_await refresh();
}

void ChatScreenState::onGroupEvent(const QString &groupId, bool commit)
{
    if (groupId == m_group.id)
        spawnGuarded(reloadGroupAfter(commit));
}

// A plain update reloads only the group record, while a commit refreshes the messages as well. If
// the reload gives none, the old record stays and a commit still refreshes.
QCoro::Task<void> ChatScreenState::reloadGroupAfter(bool commit)
{
    const ScreenLifetime::Mark alive = m_life.mark();
    if (m_params.reloadGroup) {
        // Copied because the coroutine may resume after m_params was destroyed with the screen.
        const auto reload = m_params.reloadGroup;
        const QString chatId = m_group.id;
        const std::optional<GroupRecord> group = co_await reload(chatId);
        if (!alive)
            co_return;
        if (group && group->id == chatId) {
            m_group = *group;
            emit changed();
        }
    }
    if (commit && alive)
        co_await refresh();
}

// The signal can also mean that access came back, so the set is asked for the current state. Only
// a change from gone to present refreshes.
void ChatScreenState::onGroupAccessChanged(const QString &groupId)
{
    if (groupId != m_group.id || !m_life.mounted())
        return;
    const bool gone = m_params.syncEngine->goneGroups().contains(groupId);
    const bool wasGone = m_chatGone;
    m_chatGone = gone;
    emit changed();
    if (wasGone && !gone)
        spawnGuarded(refresh());
}

// Acts only on crossing into or out of the active state: going from active to inactive and then to
// hidden saves the draft once, and coming back refreshes once.
void ChatScreenState::onApplicationStateChanged(Qt::ApplicationState state)
{
    const bool wasActive = m_appState == Qt::ApplicationActive;
    m_appState = state;
    if (state == Qt::ApplicationActive && !wasActive)
        spawnGuarded(refresh());
    else if (wasActive && state != Qt::ApplicationActive)
        spawnGuarded(saveComposerDraft());
}

// A device that is not among the members gives its own id in place of a user id, and no avatar.
// The own device is tested before the direct chat, whose other side takes the chat's id and
// avatar.
SenderInfo ChatScreenState::senderInfo(const QString &deviceId) const
{
    std::optional<MemberRecord> member;
    for (const MemberRecord &candidate : m_group.members) {
        if (candidate.deviceId == deviceId) {
            member = candidate;
            break;
        }
    }
    const QString id = member ? member->userId : deviceId;
    const std::optional<QString> avatar = member ? member->avatarUrl : std::nullopt;
    if (deviceId == m_params.ownDeviceId)
        return {id, QStringLiteral("Вы"), avatar};
    if (m_group.isDirect)
        return {m_group.id, memberName(deviceId), avatarUrlFor(m_group, m_params.ownDeviceId)};
    return {id, memberName(deviceId), avatar};
}

QString ChatScreenState::memberName(const QString &deviceId) const
{
    return kiveta::memberName(m_group, deviceId, aliasOf());
}

QString ChatScreenState::contactsShownName(const MemberRecord &member) const
{
    return shownNameOf(aliasOf(), member);
}

void ChatScreenState::showSnack(const QString &text)
{
    emit snackRequested(text);
}

// The failure is recorded even after the screen was left; the text is set only while it is
// mounted.
void ChatScreenState::showActionError(std::exception_ptr error, const QString &fallback)
{
    const auto [record, text] = sessionFailureText(error, fallback);
    if (record)
        spawnGuarded(CrashLog().recordError(error, CrashSource::action));
    if (m_life.mounted()) {
        m_errorText = text;
        emit changed();
    }
}

void ChatScreenState::clearError()
{
    if (!m_errorText)
        return;
    m_errorText.reset();
    emit changed();
}

} // namespace kiveta
