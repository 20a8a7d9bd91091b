/*
 * Sends and takes in read receipts through one shared State, to which the public methods forward.
 * To send, a chat is marked in pending; a timer, a call or a reconnection then runs sendGroup,
 * which loops over sendOnce: find the group, settle the setting, seal the cursors, PUT them and
 * act on the answer. Incoming receipts, listed by fetchGroup or pushed by the realtime client,
 * meet in applyReceipt, which opens and stores them and, for an own device, raises the cursors.
 * dispose() does not cancel a running coroutine, which ends at its next check of disposed.
 */
#include "app/messaging/receipts/receipt_controller.h"

#include "app/core/app_exceptions.h"
#include "app/core/crash_log.h"
#include "app/core/guarded_task.h"
#include "app/messaging/receipts/receipt_body.h"
#include "app/server/realtime_client.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <map>

namespace kiveta {

namespace {

const QString kSettingsLogKey = QStringLiteral("выключатель квитанций");

// The first eight characters, so "g1234567-group" is logged as "g1234567"; a shorter id is kept
// whole.
QString shortId(const QString &groupId)
{
    return groupId.left(8);
}

QString sendLogKey(const QString &groupId)
{
    return QStringLiteral("квитанция ") + shortId(groupId);
}

QString fetchLogKey(const QString &groupId)
{
    return QStringLiteral("квитанции группы ") + shortId(groupId);
}

// What a receipts call gave: its value, or that the server has no receipts, or its refusal.
template<typename T>
struct Answer
{
    std::optional<T> value;
    bool missing = false;
    std::optional<ApiException> refusal;
};

// Turns the expected exceptions of a call into data that callers can look at after the await.
// Other exceptions pass through. The task is taken by value because this frame must own it while
// it waits.
template<typename T>
QCoro::Task<Answer<T>> answerOf(QCoro::Task<T> call)
{
    Answer<T> answer;
    try {
        answer.value = co_await std::move(call);
    } catch (const ReceiptsNotSupported &) {
        answer.missing = true;
    } catch (const ApiException &error) {
        answer.refusal.emplace(error);
    }
    co_return answer;
}

} // namespace

int memberUserCount(const GroupRecord &group)
{
    QSet<QString> people;
    for (const MemberRecord &member : group.members)
        people.insert(member.userId);
    return int(people.size());
}

// Held by shared pointer, so a coroutine that took shared_from_this() can finish after the
// controller is destroyed. Timer and realtime callbacks hold weak pointers and do not prolong its
// life.
struct ReceiptController::State : std::enable_shared_from_this<State>
{
    explicit State(Services given)
        : services(std::move(given))
    {
        if (!services.random)
            services.random = [](qint64 highest) {
                return QRandomGenerator::global()->bounded(highest + 1);
            };
    }

    Services services;
    CrashLog errors;
    Observable<int> changeCount{0};
    Observable<std::optional<bool>> enabledSwitch{std::nullopt};
    qint64 version = 0;
    // False makes the next send read the setting first; a reconnection and a "setting changed"
    // answer clear it.
    bool settingsFresh = false;
    std::optional<bool> supported;
    bool disposed = false;
    std::map<QString, GroupRecord> groups;
    std::map<QString, std::unique_ptr<QTimer>> timers;
    // Chats whose receipt still has to go. The mark comes off before an attempt and is put back
    // when the attempt has to be repeated.
    QSet<QString> pending;
    QSet<QString> sending;
    // Last known revision of this device's receipt in each chat; the next PUT carries it plus one.
    std::map<QString, qint64> revisions;
    // Epoch of this device's last receipt sealed in epoch mode, per chat. Account-mode receipts
    // leave it alone, and without an entry scheduleSend does nothing.
    std::map<QString, qint64> epochReceipt;
    std::optional<ReceiptMap> receipts;
    std::map<QString, QString> lastLog;
    std::vector<QMetaObject::Connection> subscriptions;

    void raiseChangeCount()
    {
        if (!disposed)
            changeCount.set(changeCount.value() + 1);
    }

    // With the switch emptied, applySettings has nothing to compare with and takes the next
    // setting whatever its version.
    void notSupported()
    {
        supported = false;
        enabledSwitch.set(std::nullopt);
    }

    // Skips a text equal to the last one under its key: "500 boom" twice and then "502 down" make
    // two notes. clearLog after a success lets the same text be noted anew.
    void log(const QString &key, const QString &text)
    {
        const auto last = lastLog.find(key);
        if (last != lastLog.end() && last->second == text)
            return;
        lastLog[key] = text;
        errors.reportError(text, CrashSource::optional);
    }

    // Only refusals the server answered are worth a note; a missing connection is not.
    void logRefusal(const QString &key, const ApiException &error)
    {
        if (error.status)
            log(key, key + QStringLiteral(": ") + QString::number(*error.status) + QLatin1Char(' ')
                         + error.message);
    }

    void clearLog(const QString &key) { lastLog.erase(key); }

    // Whether an answer has a value to go on with: not once disposed, nor when the server has no
    // receipts or refused (which is noted under the key).
    template<typename T>
    bool usable(const Answer<T> &answer, const QString &logKey)
    {
        if (disposed)
            return false;
        if (answer.missing) {
            notSupported();
            return false;
        }
        if (answer.refusal) {
            logRefusal(logKey, *answer.refusal);
            return false;
        }
        return true;
    }

    // The group as last seen here, or as the services give it.
    QCoro::Task<std::optional<GroupRecord>> groupNamed(QString groupId)
    {
        if (const auto known = groups.find(groupId); known != groups.end()) {
            std::optional<GroupRecord> group = known->second;
            co_return group;
        }
        std::optional<GroupRecord> group = co_await services.groupOf(groupId);
        co_return group;
    }

    void cancelTimer(const QString &groupId) { timers.erase(groupId); }

    void startTimer(const QString &groupId, std::chrono::milliseconds delay)
    {
        cancelTimer(groupId);
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        // The State owns the timer, so a strong pointer in its callback would keep both alive in a
        // circle.
        std::weak_ptr<State> weak = weak_from_this();
        QTimer *raw = timer.get();
        QObject::connect(raw, &QTimer::timeout, raw, [weak, groupId, raw] {
            const auto self = weak.lock();
            if (!self)
                return;
            // Sends only if this timer is still the chat's current one, not one that was replaced
            // or cancelled.
            const auto it = self->timers.find(groupId);
            if (it == self->timers.end() || it->second.get() != raw)
                return;
            // The timer is emitting right now, so its deletion is left to the event loop; the
            // lambda and its groupId live on with it for the call below.
            it->second.release()->deleteLater();
            self->timers.erase(it);
            spawnGuarded(self->sendGroup(groupId));
        });
        timer->start(delay);
        timers[groupId] = std::move(timer);
    }

    bool applySettings(bool enabled, qint64 newVersion)
    {
        // Equal versions pass, and older ones do so only while no switch is held. Holding version
        // 2, a setting with 1 is dropped and one with 3 is taken.
        if (enabledSwitch.value() && newVersion < version)
            return false;
        const bool changed = enabledSwitch.value() != std::optional<bool>(enabled)
                             || newVersion != version;
        version = newVersion;
        enabledSwitch.set(enabled);
        if (changed)
            raiseChangeCount();
        return changed;
    }

    QCoro::Task<void> fetchSettings()
    {
        const auto keep = shared_from_this();
        QCoro::Task<ReceiptSettings> call = services.api.getSettings();
        const Answer<ReceiptSettings> settings = co_await answerOf(std::move(call));
        if (!usable(settings, kSettingsLogKey))
            co_return;
        supported = true;
        // Taken before applySettings fills the switch. The first setting read resends nothing,
        // while a later change sends the chats with cursors again, as their receipts may need the
        // other mode.
        const bool hadSwitch = enabledSwitch.value().has_value();
        const bool changed = applySettings(settings.value->enabled, settings.value->version);
        settingsFresh = true;
        clearLog(kSettingsLogKey);
        if (changed && hadSwitch)
            sendAll();
    }

    void sendAll()
    {
        if (disposed)
            return;
        const ChatCursorMaps chats = services.topicCursors.loadAll();
        for (auto it = chats.begin(); it != chats.end(); ++it) {
            // The mark has to come first, because sendGroup does nothing for an unmarked chat.
            pending.insert(it.key());
            spawnGuarded(sendGroup(it.key()));
        }
    }

    QCoro::Task<void> sendGroup(QString groupId)
    {
        const auto keep = shared_from_this();
        if (disposed || sending.contains(groupId))
            co_return;
        sending.insert(groupId);
        for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
            if (disposed || !pending.contains(groupId))
                break;
            // Taken off before the work, so a read position that moves during the attempt marks
            // the chat again for this loop or a later send.
            pending.remove(groupId);
            bool again = false;
            std::exception_ptr failure;
            try {
                again = co_await sendOnce(groupId);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                // An exception that sendOnce did not handle, such as one from sealing, ends this
                // round; the mark stays for a later send.
                pending.insert(groupId);
                const QString key = sendLogKey(groupId);
                log(key, key + QStringLiteral(" не ушла: ") + failureText(failure));
                break;
            }
            if (!again)
                break;
        }
        // Reached after a failure too, since exceptions from sendOnce were caught above. A chat
        // left in this set would not be sent again.
        sending.remove(groupId);
    }

    // Gives whether a further attempt may follow.
    QCoro::Task<bool> sendOnce(QString groupId)
    {
        const std::optional<GroupRecord> group = co_await groupNamed(groupId);
        if (!group || disposed)
            co_return false;
        groups[groupId] = *group;
        if (memberUserCount(*group) > kMaxPeople)
            co_return false;
        if (!settingsFresh || !supported) {
            co_await fetchSettings();
            // If the setting changed, fetchSettings called sendAll, which marked this chat as
            // well. This attempt goes on with the new setting and reads the cursors only
            // afterwards, so the mark would just cause a second PUT.
            pending.remove(groupId);
        }
        if (supported == false || disposed)
            co_return false;
        // The setting could not be read, so the mode is unknown and the chat goes on waiting.
        if (!settingsFresh || !enabledSwitch.value()) {
            pending.insert(groupId);
            co_return false;
        }
        const bool accountMode = !*enabledSwitch.value();
        std::optional<QByteArray> accountKey;
        if (accountMode) {
            accountKey = services.accountKey();
            // Account mode has nothing to seal with here; the chat is dropped from pending and not
            // kept waiting.
            if (!accountKey)
                co_return false;
        }
        const CursorMap topics = services.topicCursors.loadAll().value(groupId);
        if (topics.isEmpty())
            co_return false;
        const QByteArray body = encodeReceiptBody(topics, nowMicros());
        const SealedItem sealed = co_await services.seal(group->mlsGroupId, body, accountKey);
        if (disposed)
            co_return false;

        // Looked up after sealing, because fetchGroup may have raised the revision during that
        // wait. With none known, the PUT carries 1.
        const auto revision = revisions.find(groupId);
        const qint64 nextRevision = (revision == revisions.end() ? 0 : revision->second) + 1;
        std::optional<ReceiptPutResult> result;
        std::optional<ApiException> refusal;
        bool settingChanged = false, tooLarge = false, missing = false;
        try {
            result = co_await services.api.put(groupId, accountMode, qint64(sealed.sealEpoch),
                                               sealed.sealed, nextRevision, version);
        } catch (const ReceiptSettingChanged &) {
            settingChanged = true;
        } catch (const ReceiptGroupTooLarge &) {
            tooLarge = true;
        } catch (const ReceiptsNotSupported &) {
            missing = true;
        } catch (const ApiException &error) {
            refusal.emplace(error);
        }
        if (settingChanged) {
            // The server did not take the version sent. The next attempt reads the setting again
            // and may seal in the other mode.
            settingsFresh = false;
            pending.insert(groupId);
            co_return true;
        }
        if (tooLarge)
            co_return false;
        if (missing) {
            notSupported();
            co_return false;
        }
        if (refusal) {
            // Marked again but without a further attempt now; onConnected picks it up.
            pending.insert(groupId);
            logRefusal(sendLogKey(groupId), *refusal);
            co_return false;
        }
        // Taken even when the receipt was not accepted: an answer of 6 makes the next attempt send
        // 7.
        revisions[groupId] = result->revision;
        clearLog(sendLogKey(groupId));
        if (result->accepted && !accountMode)
            epochReceipt[groupId] = qint64(sealed.sealEpoch);
        if (!result->accepted)
            pending.insert(groupId);
        // True after an accepted receipt as well: the loop goes on only if the chat was marked
        // again during the send.
        co_return true;
    }

    QCoro::Task<void> fetchGroup(GroupRecord group)
    {
        const auto keep = shared_from_this();
        groups[group.id] = group;
        if (supported == false)
            co_return;
        QCoro::Task<QList<SealedReceipt>> call = services.api.list(group.id);
        const Answer<QList<SealedReceipt>> listed = co_await answerOf(std::move(call));
        const QString key = fetchLogKey(group.id);
        if (!usable(listed, key))
            co_return;
        clearLog(key);
        for (const SealedReceipt &receipt : *listed.value) {
            if (receipt.deviceId != services.ownDeviceId) {
                co_await applyReceipt(group, receipt.accountMode, receipt.sentAt, receipt.deviceId,
                                      receipt.epoch, receipt.sealed);
                continue;
            }
            // This device's own receipt is not opened but restores counters that a new session
            // starts without. A listed revision 9 makes the next PUT carry 10, and max keeps a
            // higher one already known.
            qint64 &revision = revisions[group.id];
            revision = std::max(revision, receipt.revision);
            if (!receipt.accountMode)
                epochReceipt[group.id] = receipt.epoch;
        }
    }

    // Takes its arguments by value, since the frame may outlive the caller's objects across the
    // awaits. A missing sender key, account key, plaintext or readable body ends it before
    // anything is stored.
    QCoro::Task<void> applyReceipt(GroupRecord group, bool accountMode, Micros sentAt,
                                   QString deviceId, qint64 epoch, QByteArray sealed)
    {
        const auto keep = shared_from_this();
        const std::optional<QByteArray> senderKey = co_await services.senderKeyOf(group, deviceId);
        if (!senderKey || disposed)
            co_return;
        std::optional<QByteArray> accountKey;
        if (accountMode) {
            accountKey = services.accountKey();
            if (!accountKey)
                co_return;
        }
        std::optional<QByteArray> plaintext;
        try {
            plaintext = co_await services.open(group.mlsGroupId, *senderKey, epoch, sealed,
                                               accountKey);
        } catch (const std::exception &) {
            // A receipt that does not open (a left epoch, a wrong seal) is dropped like an unreadable one.
        }
        if (!plaintext || disposed)
            co_return;
        const std::optional<CursorMap> topics = readReceiptBody(*plaintext);
        if (!topics)
            co_return;

        const ChatReceipts chat = co_await services.store.merge(group.id, deviceId, *topics, sentAt);
        if (!receipts)
            receipts = services.store.load();
        receipts->insert(group.id, chat);

        const bool ownDevice =
            std::any_of(group.members.begin(), group.members.end(), [&](const MemberRecord &m) {
                return m.deviceId == deviceId && m.userId == services.ownUserId;
            });
        // The change is moved into the store, so it carries its own copy of the cursors and
        // reports back through a flag shared with this frame.
        auto raised = std::make_shared<bool>(false);
        if (ownDevice) {
            const CursorMap received = *topics;
            TopicCursorStore::Change raise = [received, raised](CursorMap &current) {
                if (moveCursorsUp(current, received))
                    *raised = true;
            };
            co_await services.topicCursors.update(group.id, std::move(raise));
        }
        if (disposed)
            co_return;
        raiseChangeCount();
        // Told only when a cursor really went up. The function may be empty, and calling it then
        // would throw.
        if (*raised && services.readChanged)
            services.readChanged(group.id);
    }

    QCoro::Task<void> onReceiptRead(ReceiptRead event)
    {
        const auto keep = shared_from_this();
        if (event.deviceId == services.ownDeviceId)
            co_return;
        const std::optional<GroupRecord> group = co_await groupNamed(event.groupId);
        if (!group || disposed)
            co_return;
        co_await applyReceipt(*group, event.accountMode, event.sentAt, event.deviceId, event.epoch,
                              event.sealed);
    }

    void onSettingsChanged(const ReceiptSettingsChanged &event)
    {
        supported = true;
        if (!applySettings(event.enabled, event.version))
            return;
        // The notice carries the whole setting, so the chats can be sent in the new mode without a
        // fetch.
        settingsFresh = true;
        sendAll();
    }

    QCoro::Task<void> onConnected()
    {
        const auto keep = shared_from_this();
        settingsFresh = false;
        co_await fetchSettings();
        if (disposed)
            co_return;
        // A copy, because sendGroup starts at once and takes marks out of pending while this loop
        // runs.
        const QList<QString> waiting = pending.values();
        for (const QString &groupId : waiting)
            spawnGuarded(sendGroup(groupId));
    }
};

ReceiptController::ReceiptController(Services services, QObject *parent)
    : QObject(parent)
    , m_state(std::make_shared<State>(std::move(services)))
{}

ReceiptController::~ReceiptController()
{
    dispose();
}

void ReceiptController::listenRealtime(RealtimeClient &client)
{
    if (m_state->disposed || !m_state->subscriptions.empty())
        return;
    std::weak_ptr<State> weak = m_state;
    m_state->subscriptions.push_back(
        connect(&client, &RealtimeClient::receiptRead, this, [weak](const ReceiptRead &event) {
            if (const auto state = weak.lock(); state && !state->disposed)
                spawnGuarded(state->onReceiptRead(event));
        }));
    m_state->subscriptions.push_back(connect(
        &client, &RealtimeClient::receiptSettingsChanged, this,
        [weak](const ReceiptSettingsChanged &event) {
            if (const auto state = weak.lock(); state && !state->disposed)
                state->onSettingsChanged(event);
        }));
    m_state->subscriptions.push_back(connect(&client, &RealtimeClient::connected, this, [weak] {
        if (const auto state = weak.lock(); state && !state->disposed)
            spawnGuarded(state->onConnected());
    }));
}

// The State's coroutine holds its own shared pointer from the start, so the task may outlive the
// controller.
QCoro::Task<void> ReceiptController::fetchSettings()
{
    return m_state->fetchSettings();
}

bool ReceiptController::applySettings(bool enabled, qint64 version)
{
    return m_state->applySettings(enabled, version);
}

QCoro::Task<void> ReceiptController::load()
{
    m_state->receipts = m_state->services.store.load();
    m_state->raiseChangeCount();
    co_return;
}

QCoro::Task<void> ReceiptController::fetchGroup(GroupRecord group)
{
    return m_state->fetchGroup(std::move(group));
}

void ReceiptController::armChatTimer(GroupRecord group)
{
    if (m_state->disposed)
        return;
    const QString groupId = group.id;
    m_state->groups[groupId] = std::move(group);
    m_state->pending.insert(groupId);
    m_state->startTimer(groupId, m_state->services.chatDelay);
}

// Sends without the delay what armChatTimer or scheduleSend left waiting; for an unmarked chat it
// only stops the timer.
QCoro::Task<void> ReceiptController::sendNow(QString groupId)
{
    const auto state = m_state;
    state->cancelTimer(groupId);
    if (state->pending.contains(groupId))
        co_await state->sendGroup(groupId);
}

// A receipt sealed for epoch 5 is left alone at own epoch 5 and sent again at 6. The wait is drawn
// from 0 to 60000 ms by default.
void ReceiptController::scheduleSend(QString groupId, qint64 ownEpoch)
{
    State &state = *m_state;
    if (state.disposed || state.enabledSwitch.value() != std::optional<bool>(true))
        return;
    const auto sent = state.epochReceipt.find(groupId);
    if (sent == state.epochReceipt.end() || sent->second >= ownEpoch)
        return;
    const qint64 delay = state.services.random(state.services.epochDelay.count());
    state.pending.insert(groupId);
    state.startTimer(groupId, std::chrono::milliseconds(delay));
}

void ReceiptController::sendAll()
{
    m_state->sendAll();
}

QCoro::Task<void> ReceiptController::sendGroup(QString groupId)
{
    return m_state->sendGroup(std::move(groupId));
}

// Memory is cleared before the store is awaited, so the chat's timer cannot fire meanwhile. The
// local shared pointer keeps the State during that wait.
QCoro::Task<void> ReceiptController::forgetChat(QString groupId)
{
    const auto state = m_state;
    state->cancelTimer(groupId);
    state->pending.remove(groupId);
    state->groups.erase(groupId);
    state->revisions.erase(groupId);
    state->epochReceipt.erase(groupId);
    if (state->receipts && state->receipts->remove(groupId) > 0)
        state->raiseChangeCount();
    co_await state->services.store.forgetChat(groupId);
}

// Drops the timers and cuts the realtime connections. The destructor calls it again after an
// explicit call, when it finds no timers and disconnecting a dead connection does nothing.
void ReceiptController::dispose()
{
    State &state = *m_state;
    state.disposed = true;
    state.timers.clear();
    for (const QMetaObject::Connection &subscription : state.subscriptions)
        disconnect(subscription);
}

Observable<int> &ReceiptController::changeCount()
{
    return m_state->changeCount;
}

Observable<std::optional<bool>> &ReceiptController::enabledSwitch()
{
    return m_state->enabledSwitch;
}

std::optional<bool> ReceiptController::supported() const
{
    return m_state->supported;
}

const std::optional<ReceiptMap> &ReceiptController::receipts() const
{
    return m_state->receipts;
}

bool ReceiptController::isPending(const QString &groupId) const
{
    return m_state->pending.contains(groupId);
}

} // namespace kiveta
