// Read receipts between real devices on the real backend: two accounts, one of them with a
// computer and a phone, in one group. Epoch receipts reach every member; account receipts only the sender's
// own devices, whose topic cursors they raise.

#include "app/bridge/core_functions.h"
#include "app/crypto/crypto_test_support.h"
#include "app/crypto/member_keys.h"
#include "app/messaging/receipts/receipt_controller.h"
#include "app/testing/run_task.h"

#include <gtest/gtest.h>

using namespace kiveta;
using namespace std::chrono_literals;
using kiveta::testing::BackendFixture;
using kiveta::testing::runTask;
using kiveta::testing::TestDevice;
using kiveta::testing::TestPerson;
using kiveta::testing::waitUntil;

namespace {

// The arguments are taken by value so that they live in the coroutine's own frame. The lambda in
// ReceiptDevice returns this task without awaiting it, so references to that lambda's parameters
// would dangle once the task suspends. Only the client is held by pointer, and it has to outlive
// the task.
QCoro::Task<SealedItem> sealOn(const MlsClient *mls, QByteArray groupId, QByteArray body,
                               std::optional<QByteArray> accountKey)
{
    co_return co_await mls->sealReceipt(groupId, body, accountKey);
}

QCoro::Task<std::optional<QByteArray>> openOn(const MlsClient *mls, QByteArray groupId,
                                              QByteArray senderKey, qint64 epoch,
                                              QByteArray sealed,
                                              std::optional<QByteArray> accountKey)
{
    // The controller's callback carries the epoch as qint64 while the core takes it unsigned, so
    // the cast relies on a value of zero or more: 3 stays 3, but -1 would turn into 2^64 - 1.
    QByteArray plaintext = co_await mls->openSealedReceipt(groupId, senderKey, std::uint64_t(epoch),
                                                           sealed, accountKey);
    // The result is wrapped unconditionally, so this adapter never gives nullopt itself. An
    // exception from the open travels through the task to whoever awaits it.
    co_return std::optional<QByteArray>(std::move(plaintext));
}

QCoro::Task<std::optional<QByteArray>> verifiedKeyOn(TestDevice *device, GroupRecord group,
                                                     QString deviceId)
{
    SignatureCheck verify = verifySignature;
    const auto keys = co_await verifiedMemberKeys(group, device->mls(), GroupsApi(device->client()),
                                                  device->identities(), verify);
    // Presence is tested first because value() on an absent device would give an empty byte array,
    // which a caller could not tell from a key that was found.
    co_return keys.contains(deviceId) ? std::optional<QByteArray>(keys.value(deviceId))
                                      : std::nullopt;
}

QCoro::Task<std::optional<GroupRecord>> groupOn(TestDevice *device, QString groupId)
{
    GroupRecord group = co_await GroupsApi(device->client()).getGroup(groupId);
    co_return std::optional<GroupRecord>(std::move(group));
}

// One device's controller with its real native core, and what it told the chat list.
struct ReceiptDevice
{
    // Wires a controller to one device by turning the coroutines above into its callbacks. The
    // callbacks hold this object's address and pointers into the test device, so the object must
    // stay where it was built and the device must outlive it.
    ReceiptDevice(TestDevice &device, QByteArray accountKey)
        : device(device)
        , cursors(device.userId(), device.preferences())
    {
        const MlsClient *mls = &device.mls();
        TestDevice *self = &device;
        // The services are filled by position, so the order here has to follow the struct's
        // declaration. The account key is captured by value, which lets the callback hand out a
        // fresh copy at each call after the constructor's argument is gone.
        ReceiptController::Services services{
            ReceiptApi(device.client()),
            ReceiptStore(device.userId(), device.preferences()),
            cursors,
            [mls](QByteArray groupId, QByteArray body, std::optional<QByteArray> key) {
                return sealOn(mls, std::move(groupId), std::move(body), std::move(key));
            },
            [mls](QByteArray groupId, QByteArray senderKey, qint64 epoch, QByteArray sealed,
                  std::optional<QByteArray> key) {
                return openOn(mls, std::move(groupId), std::move(senderKey), epoch,
                              std::move(sealed), std::move(key));
            },
            [accountKey] { return std::optional<QByteArray>(accountKey); },
            [self](QString groupId) { return groupOn(self, std::move(groupId)); },
            [self](GroupRecord group, QString deviceId) {
                return verifiedKeyOn(self, std::move(group), std::move(deviceId));
            },
            [this](QString groupId) { readChanged.append(groupId); },
            device.device().id,
            device.userId()};
        controller = std::make_unique<ReceiptController>(std::move(services));
    }

    CursorMap cursorsOf(const QString &groupId) const { return cursors.loadAll().value(groupId); }
    CursorMap receiptOf(const QString &groupId, const QString &deviceId) const
    {
        // Each step falls back to an empty value, so receipts not loaded yet, an unknown group and
        // an unknown device all read as an empty map.
        return controller->receipts().value_or(ReceiptMap()).value(groupId).value(deviceId).topics;
    }

    // The member order matters: cursors must exist before the constructor body hands it to the
    // services. The controller comes last and is therefore destroyed first, while the list its
    // callback appends to is still alive.
    TestDevice &device;
    TopicCursorStore cursors;
    QStringList readChanged;
    std::unique_ptr<ReceiptController> controller;
};

// Sets the main topic and the all-topics key to the same seq. The expectations compare whole maps,
// so mainTopicAt(3) matches only a map with exactly these two entries, both at 3.
CursorMap mainTopicAt(qint64 seq)
{
    CursorMap read;
    read.insert(kMainTopicKey, seq);
    read.insert(kAllTopicsKey, seq);
    return read;
}

} // namespace

TEST(ReceiptE2eTest, EpochReceiptsReachEveryoneAccountReceiptsOnlyTheOwnDevices)
{
    // Declared before the people and devices that use it, so it is destroyed after them.
    BackendFixture backend;
    TestPerson anna(backend), boris(backend);
    TestDevice &annaSecond = anna.addDevice(backend, backend.signIn(anna.account), true);
    // Only one other user is invited, yet three members are expected: members are counted per
    // device, Anna's two and Boris's one. Her second device has to be added before this call to be
    // among them.
    const GroupRecord group =
        runTask(anna.device().engine().createGroupChat(std::nullopt, {boris.userId()}));
    ASSERT_EQ(group.members.size(), 3);
    // Both remaining devices must join before they can open anything sealed for the group, hence
    // the fatal assertion on exactly one joined group each.
    for (TestDevice *joining : {&annaSecond, &boris.device()})
        ASSERT_EQ(runTask(joining->engine().processInvitesQueued()).joined.size(), 1);

    // Anna's two devices share this key, whereas Boris gets a random one of his own. That
    // difference is what separates the readers in the second half of the test.
    const QByteArray annaArchive = kiveta::testing::randomKey();
    ReceiptDevice sender(anna.device(), annaArchive);
    ReceiptDevice twin(annaSecond, annaArchive);
    ReceiptDevice other(boris.device(), kiveta::testing::randomKey());
    const QString senderId = anna.device().device().id;

    // The cursors are raised before the send because they are what the receipt reports. The timer
    // is armed with the whole group record, while sendNow gets just the id.
    runTask(sender.cursors.mergeMax(group.id, mainTopicAt(3)));
    sender.controller->armChatTimer(group);
    runTask(sender.controller->sendNow(group.id));
    EXPECT_FALSE(sender.controller->isPending(group.id));
    EXPECT_EQ(sender.controller->enabledSwitch().value(), std::optional<bool>(true));

    // load() runs before the fetch so that the controller has a receipt map to merge into. Both
    // readers must then see the sender at 3, whichever account they belong to.
    for (ReceiptDevice *reader : {&twin, &other}) {
        runTask(reader->controller->load());
        runTask(reader->controller->fetchGroup(group));
        EXPECT_EQ(reader->receiptOf(group.id, senderId), mainTopicAt(3));
    }
    EXPECT_EQ(twin.cursorsOf(group.id), mainTopicAt(3)) << "the account's other device follows";
    // Comparing with a one-element list also catches a duplicate notification for the same group.
    EXPECT_EQ(twin.readChanged, QStringList{group.id});
    EXPECT_TRUE(other.cursorsOf(group.id).isEmpty()) << "another person's cursors stay";
    EXPECT_TRUE(other.readChanged.isEmpty());

    // Switched off, the receipt is sealed with the account key: the twin still follows, the
    // other person no longer learns anything.
    ASSERT_EQ(backend
                  .call("PUT", QStringLiteral("/receipts/settings"), {{"enabled", false}},
                        anna.account.session.accessToken)
                  .status,
              200);
    // The new position is in place before the changed setting is fetched. Neither armChatTimer nor
    // sendNow is called again, so the wait below passes only if the controller sends the
    // replacement by itself.
    runTask(sender.cursors.mergeMax(group.id, mainTopicAt(5)));
    runTask(sender.controller->fetchSettings());
    EXPECT_EQ(sender.controller->enabledSwitch().value(), std::optional<bool>(false));
    // Asks the backend which mode it holds for the sender's receipt. With no entry for that device
    // the result is an empty string, which matches no mode and keeps the wait going.
    const auto senderMode = [&] {
        const auto listed = backend.call("GET", QStringLiteral("/groups/") + group.id
                                                    + QStringLiteral("/receipts"),
                                         nullptr, anna.account.session.accessToken);
        for (const auto &receipt : listed.json)
            if (receipt["deviceId"] == senderId.toStdString())
                return receipt["mode"].get<std::string>();
        return std::string();
    };
    // Both conditions are needed: the backend must hold the account receipt, and the controller
    // must have finished its own bookkeeping for the send.
    ASSERT_TRUE(waitUntil([&] {
        return senderMode() == "account" && !sender.controller->isPending(group.id);
    }));

    for (ReceiptDevice *reader : {&twin, &other})
        runTask(reader->controller->fetchGroup(group));
    EXPECT_EQ(twin.cursorsOf(group.id), mainTopicAt(5));
    EXPECT_EQ(twin.receiptOf(group.id, senderId), mainTopicAt(5));
    // Boris keeps the receipt he stored earlier. The one he cannot open neither raises it to 5 nor
    // removes it.
    EXPECT_EQ(other.receiptOf(group.id, senderId), mainTopicAt(3));
    EXPECT_TRUE(other.cursorsOf(group.id).isEmpty());
}
