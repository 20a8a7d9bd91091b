// 10,000 text messages through the sync engine on the local backend over loopback: one device
// sends them as a burst from the composer would, a few sends in flight at a time (encrypted, kept
// in the outbox, posted in order, moved to its history), a second device fetches them (listed,
// decrypted, authors checked, stored). Each side is compared with the native encryption or
// decryption of the same payloads alone, measured in the same run: the encryption in a second
// group of the sender, so its ciphertexts never reach the chat, the decryption on a third
// member's device, of the very ciphertexts the chat holds.
#include "app/bridge/core_functions.h"
#include "app/bridge/native_core_test_support.h"
#include "app/crypto/crypto_test_support.h"
#include "app/crypto/groups_api.h"
#include "app/messaging/sync/sync_engine.h"
#include "app/messaging/sync/sync_engine_test_support.h"
#include "app/model/message_body.h"
#include "app/testing/run_task.h"

#include <QApplication>
#include <QElapsedTimer>

#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>

using namespace kiveta;
using kiveta::testing::groupOf;
using kiveta::testing::runTask;
using kiveta::testing::TestDevice;
using kiveta::testing::TestPerson;

namespace {

constexpr int kMessages = 10'000;
constexpr int kListPage = 500;
constexpr auto kStepTimeout = std::chrono::minutes(5);
// Sends started and not yet finished, as when several photos or a snapshot go out at once.
constexpr std::size_t kSendWindow = 8;
// The pipeline does the native work plus the outbox, the post or listing and the history.
constexpr double kMaxOverhead = 3;
// The rates the overhead target allows on the reference machine, whose native core encrypts about
// 1,800 and decrypts about 1,950 of these messages a second: a third of each.
constexpr double kMinSendRate = 600;
constexpr double kMinFetchRate = 650;

// A device with its message store and engine, the store named after the device.
struct Client
{
    explicit Client(TestDevice &device_)
        : device(device_)
        , store(kiveta::testing::messageStoreOf(device_))
    {
        SyncEngineSetup setup = kiveta::testing::syncEngineSetupOf(device, store);
        engine = std::make_unique<SyncEngine>(std::move(setup));
    }

    GroupRecord group(const QString &id) { return runTask(groupOf(device.client(), id)); }

    TestDevice &device;
    AccountMessageStore store;
    std::unique_ptr<SyncEngine> engine;
};

QList<MessagePayload> payloads()
{
    QList<MessagePayload> all;
    for (int i = 0; i < kMessages; ++i) {
        MessagePayload payload;
        payload.text = QStringLiteral("Сообщение %1: встречаемся в восемь у входа в музей").arg(i);
        all.append(payload);
    }
    return all;
}

QCoro::Task<void> sendAll(SyncEngine &engine, GroupRecord group, QList<MessagePayload> all)
{
    std::deque<QCoro::Task<void>> inFlight;
    for (const MessagePayload &payload : all) {
        if (inFlight.size() == kSendWindow) {
            co_await std::move(inFlight.front());
            inFlight.pop_front();
        }
        inFlight.push_back(engine.send(group, payload));
    }
    for (QCoro::Task<void> &sending : inFlight)
        co_await std::move(sending);
}

// Every message once, in the order it was sent.
qint64 inSendOrder(const QList<Message> &history, const QList<MessagePayload> &all,
                   const QString &senderDeviceId)
{
    if (history.size() != all.size())
        return -1;
    qint64 matching = 0;
    for (qsizetype i = 0; i < history.size(); ++i) {
        const Message &message = history[i];
        matching += message.decrypted && message.senderDeviceId == senderDeviceId &&
                            message.payload.text == all[i].text
                        ? 1
                        : 0;
    }
    return matching;
}

QCoro::Task<void> encryptAll(const MlsClient &mls, QByteArray groupId, QList<QByteArray> plain)
{
    for (const QByteArray &bytes : plain)
        co_await mls.encrypt(groupId, bytes);
}

QCoro::Task<QList<ServerMessage>> listAll(MessagesApi api, QString groupId)
{
    QList<ServerMessage> all;
    for (;;) {
        const qint64 after = all.isEmpty() ? 0 : all.last().seq;
        const QList<ServerMessage> page = co_await api.listMessages(groupId, after, kListPage);
        all.append(page);
        if (page.size() < kListPage)
            break;
    }
    co_return all;
}

// Without hold marks: nothing is stored here that a crash could lose.
QCoro::Task<int> decryptAll(const MlsClient &mls, QByteArray groupId, QList<ServerMessage> all)
{
    int read = 0;
    for (const ServerMessage &message : all) {
        const DecryptedMessage plain = co_await mls.decrypt(groupId, message.ciphertext, QString());
        read += plain.plaintext.isEmpty() ? 0 : 1;
    }
    co_return read;
}

double rateOf(qint64 nanos)
{
    return kMessages / (double(nanos) / 1e9);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KIVETA_BIN_DIR", KIVETA_BENCH_BIN_DIR);
    QApplication app(argc, argv);
    kiveta::testing::startNativeCoreOnce();
    kiveta::testing::BackendFixture backend;

    TestPerson anna(backend), boris(backend), vera(backend);
    const QStringList others{boris.userId(), vera.userId()};
    const QString chatId = runTask(anna.device().engine().createGroupChat(std::nullopt, others)).id;
    const GroupRecord aside =
        runTask(anna.device().engine().createGroupChat(QStringLiteral("В сторону"), others));
    runTask(boris.device().engine().processInvites());
    runTask(vera.device().engine().processInvites());
    Client sender(anna.device()), reader(boris.device());

    const QList<MessagePayload> all = payloads();
    QList<QByteArray> plain;
    for (const MessagePayload &payload : all)
        plain.append(encodeMessagePayload(payload));

    // The native work alone runs half before and half after its pipeline, so a change of the
    // machine's load during the run weighs on both sides alike.
    const qsizetype half = kMessages / 2;
    QElapsedTimer clock;
    clock.start();
    runTask(encryptAll(anna.device().mls(), aside.mlsGroupId, plain.first(half)), kStepTimeout);
    qint64 bareNanos = clock.nsecsElapsed();
    clock.start();
    runTask(sendAll(*sender.engine, sender.group(chatId), all), kStepTimeout);
    const double send = rateOf(clock.nsecsElapsed());
    clock.start();
    runTask(encryptAll(anna.device().mls(), aside.mlsGroupId, plain.sliced(half)), kStepTimeout);
    const double bareEncrypt = rateOf(bareNanos + clock.nsecsElapsed());

    TestDevice &third = vera.device();
    const QList<ServerMessage> listed =
        runTask(listAll(MessagesApi(third.client()), chatId), kStepTimeout);
    const QByteArray mlsGroupId = sender.group(chatId).mlsGroupId;
    clock.start();
    int bareRead = runTask(decryptAll(third.mls(), mlsGroupId, listed.first(half)), kStepTimeout);
    bareNanos = clock.nsecsElapsed();
    const GroupRecord chat = reader.group(chatId);
    clock.start();
    const qint64 fetched = runTask(reader.engine->fetchGroup(chat), kStepTimeout);
    const double fetch = rateOf(clock.nsecsElapsed());
    clock.start();
    bareRead += runTask(decryptAll(third.mls(), mlsGroupId, listed.sliced(half)), kStepTimeout);
    const double bareDecrypt = rateOf(bareNanos + clock.nsecsElapsed());

    std::printf("%d messages: native encrypt %.0f msg/s, send %.0f msg/s, native decrypt %.0f "
                "msg/s, fetch %.0f msg/s\n",
                kMessages, bareEncrypt, send, bareDecrypt, fetch);
    const QString annaDevice = anna.device().device().id;
    const qint64 sentInOrder =
        inSendOrder(runTask(sender.store.latest(chatId, kMessages + 1)), all, annaDevice);
    const qint64 fetchedInOrder =
        inSendOrder(runTask(reader.store.latest(chatId, kMessages + 1)), all, annaDevice);
    const qint64 leftInOutbox = runTask(sender.store.outboxEntries()).size();
    if (listed.size() != kMessages || bareRead != kMessages || fetched != kMessages ||
        sentInOrder != kMessages || fetchedInOrder != kMessages || leftInOutbox != 0) {
        std::fprintf(stderr,
                     "listed %lld, decrypted alone %d, fetched %lld, in send order: sent %lld, "
                     "fetched %lld; left in the outbox %lld\n",
                     qlonglong(listed.size()), bareRead, qlonglong(fetched), qlonglong(sentInOrder),
                     qlonglong(fetchedInOrder), qlonglong(leftInOutbox));
        return 1;
    }

    std::printf("BENCH sync_send_messages_per_second %.0f msg/s target >= %.0f\n", send,
                kMinSendRate);
    std::printf("BENCH sync_fetch_messages_per_second %.0f msg/s target >= %.0f\n", fetch,
                kMinFetchRate);
    std::printf("BENCH sync_send_overhead %.2f ratio target < %g\n", bareEncrypt / send,
                kMaxOverhead);
    std::printf("BENCH sync_fetch_overhead %.2f ratio target < %g\n", bareDecrypt / fetch,
                kMaxOverhead);
    return 0;
}
