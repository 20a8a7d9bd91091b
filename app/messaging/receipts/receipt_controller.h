#pragma once
// Read receipts of one signed-in session. The device publishes how far it has read each chat as
// a sealed receipt per group: for the group's current epoch while the account's receipt setting
// is on, with the account's archive key (so only its own devices can read it) while it is off.
// Receipts of other devices are fetched, opened and kept per chat and device; one from another
// device of the same account also raises the local topic cursors, which never move back.
//
// Sending a group is retried within one send when the server's answer asks for it (a changed
// setting, a revision behind the stored one), at most four attempts. Failures never reach the
// user: each is noted once per distinct text under its key in the diagnostics ring.

#include "app/bridge/core_records.h"
#include "app/core/observable.h"
#include "app/crypto/group_record.h"
#include "app/messaging/cursors/topic_cursor_store.h"
#include "app/messaging/receipts/receipt_api.h"
#include "app/messaging/receipts/receipt_store.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kiveta {

class RealtimeClient;

// Distinct people among the group's member devices.
int memberUserCount(const GroupRecord &group);

class ReceiptController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxPeople = 20;
    static constexpr int kMaxAttempts = 4;

    // Seals the body for the group's current epoch, with the account key in account mode.
    using Seal = std::function<QCoro::Task<SealedItem>(QByteArray mlsGroupId, QByteArray body,
                                                       std::optional<QByteArray> accountKey)>;
    // The plaintext, or none when the receipt does not open.
    using Open = std::function<QCoro::Task<std::optional<QByteArray>>(
        QByteArray mlsGroupId, QByteArray senderKey, qint64 epoch, QByteArray sealed,
        std::optional<QByteArray> accountKey)>;
    // The account's archive key; none while it is not loaded or on a device without it.
    using AccountKey = std::function<std::optional<QByteArray>()>;
    using GroupOf = std::function<QCoro::Task<std::optional<GroupRecord>>(QString groupId)>;
    // The verified signing key of a member device of the group.
    using SenderKeyOf =
        std::function<QCoro::Task<std::optional<QByteArray>>(GroupRecord group, QString deviceId)>;
    using ReadChanged = std::function<void(QString groupId)>;
    // A whole number from 0 to highest, both included.
    using Random = std::function<qint64(qint64 highest)>;

    struct Services
    {
        ReceiptApi api;
        ReceiptStore store;
        TopicCursorStore topicCursors;
        Seal seal;
        Open open;
        AccountKey accountKey;
        GroupOf groupOf;
        SenderKeyOf senderKeyOf;
        ReadChanged readChanged;
        QString ownDeviceId;
        QString ownUserId;
        std::chrono::milliseconds chatDelay{3000};
        std::chrono::milliseconds epochDelay{60000};
        // Uniform by default.
        Random random = {};
    };

    explicit ReceiptController(Services services, QObject *parent = nullptr);
    ~ReceiptController() override;

    // Subscribes once to the receipt notices and to every (re)connection.
    void listenRealtime(RealtimeClient &client);

    QCoro::Task<void> fetchSettings();
    // Takes a setting unless it is older than the one held; gives whether anything changed.
    bool applySettings(bool enabled, qint64 version);
    QCoro::Task<void> load();
    QCoro::Task<void> fetchGroup(GroupRecord group);
    // The user's read position in the chat moved: its receipt goes after the chat delay, so a
    // run of moves sends one receipt.
    void armChatTimer(GroupRecord group);
    QCoro::Task<void> sendNow(QString groupId);
    // After the group's epoch moved past the one of this device's last epoch receipt, that
    // receipt is sent again at a random moment within the epoch delay, so members do not all
    // send at once.
    void scheduleSend(QString groupId, qint64 ownEpoch);
    void sendAll();
    QCoro::Task<void> sendGroup(QString groupId);
    // The chat is gone from this device: its pending receipt, timer, send markers and the
    // receipts kept of it go, here and in the store.
    QCoro::Task<void> forgetChat(QString groupId);
    void dispose();

    // Raised by one on every change the screens must redraw.
    Observable<int> &changeCount();
    // The account's setting; none while not yet read or when the server has no receipts.
    Observable<std::optional<bool>> &enabledSwitch();
    std::optional<bool> supported() const;
    // The stored receipts of other devices; none until loaded.
    const std::optional<ReceiptMap> &receipts() const;
    bool isPending(const QString &groupId) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace kiveta
