// The chat screen's state taking a chat of 10,000 messages after a load, as every refresh that
// brings something new does: edits, reactions, topics, the pinned message, the topic of every
// message, the shown list with its keys and the split. One in ten messages carries a photo; the
// chat has topics, edits, reactions and pins among its messages, and the list was laid out once.
#include "app/ui/chat/state/chat_screen_state.h"

#include "bench_report.h"

#include <QCoreApplication>

namespace {

using namespace kiveta;

constexpr int kMessages = 10000;
const QString kOwnDevice = QStringLiteral("d-own");

MemberRecord member(const QString &device, const QString &user, const QString &name)
{
    MemberRecord m;
    m.deviceId = device;
    m.userId = user;
    m.displayName = name;
    return m;
}

// Four devices but three people: the last two devices share one user id, so messages from one
// person arrive under two device ids.
GroupRecord groupOf()
{
    GroupRecord group;
    group.id = QStringLiteral("chat-1");
    group.name = QStringLiteral("Поход");
    group.members = {member(kOwnDevice, QStringLiteral("u-own"), QStringLiteral("Анна")),
                     member(QStringLiteral("d-b"), QStringLiteral("u-b"), QStringLiteral("Борис")),
                     member(QStringLiteral("d-v"), QStringLiteral("u-v"), QStringLiteral("Вера")),
                     member(QStringLiteral("d-v2"), QStringLiteral("u-v"), QStringLiteral("Вера"))};
    return group;
}

// Builds the same history on every call. The first matching branch decides a message's kind, which
// gives 3 topic creations, 200 reactions, 200 edits, 10 pins, 6 topic renames and 9581 plain
// texts.
QList<Message> chatMessages()
{
    const QStringList devices{kOwnDevice, QStringLiteral("d-b"), QStringLiteral("d-v"),
                              QStringLiteral("d-v2")};
    const QStringList topics{QStringLiteral("t-road"), QStringLiteral("t-food"),
                             QStringLiteral("t-gear")};
    QList<Message> messages;
    messages.reserve(kMessages);
    for (int index = 0; index < kMessages; ++index) {
        Message m;
        m.groupId = QStringLiteral("chat-1");
        // Sequence numbers start at 1, so a message's number is its index plus one; the references
        // below count back from it.
        m.seq = index + 1;
        // Senders take turns, so one message in four is the own device's and the same device
        // writes again four messages later.
        m.senderDeviceId = devices[index % devices.size()];
        m.own = m.senderDeviceId == kOwnDevice;
        m.decrypted = true;
        // One second apart, so times rise in the same order as the sequence numbers.
        m.time = Micros(std::chrono::microseconds(1700000000000000LL + index * 1000000LL));
        MessagePayload &p = m.payload;
        // The three topics are created first, so every later message that names a topic finds it
        // already in the history.
        if (index < int(topics.size())) {
            p.topicOp = TopicOp{TopicAction::create, topics[index], QStringLiteral("Тема")};
        } else if (index % 50 == 7) {
            // Index 7 has number 8 and reacts to number 5, a plain text from another device. The
            // same offsets hold in each block of 50.
            p.reaction = ReactionPayload{m.seq - 3, QStringLiteral("👍")};
        } else if (index % 50 == 19) {
            // Four back is the previous message of the same device, so each edit comes from the
            // device that wrote the text: index 19 edits number 16, both sent by d-v2.
            p.edit = EditPayload{m.seq - 4, QStringLiteral("Исправленный текст сообщения")};
            p.text = p.edit->text;
        } else if (index % 1000 == 500) {
            p.pin = PinPayload{m.seq - 10};
        } else if (index % 1500 == 1499) {
            // Index 1499 is the first of these. Each such index leaves 2 when divided by three, so
            // it is the third topic that gets renamed every time.
            p.topicOp = TopicOp{TopicAction::edit, topics[index % topics.size()],
                                QStringLiteral("Новое имя")};
        } else {
            p.text = QStringLiteral("Сообщение номер %1 о том, кто что берёт в поход").arg(index);
            // The other kinds never fall on an index ending in 3, so exactly 1000 messages carry a
            // photo.
            if (index % 10 == 3) {
                AttachmentRecord photo;
                photo.storageKey = QStringLiteral("blob-%1").arg(index);
                photo.name = QStringLiteral("IMG_%1.jpg").arg(index);
                photo.mime = QStringLiteral("image/jpeg");
                photo.size = 1'500'000;
                p.files = {photo};
            }
            if (index % 4 == 1)
                p.topic = topics[index % topics.size()];
            // The first reply is index 11, number 12, answering number 10; index 2 is already
            // taken by a topic creation, so the target number is always positive.
            if (index % 9 == 2)
                p.replyTo = m.seq - 2;
        }
        messages.append(m);
    }
    return messages;
}

// Building the messages, the first load and the layout stay outside the timed loop. Each iteration
// then hands the same list to a screen that already holds it, which is the cost of a refresh
// rather than of a first opening.
void applyMessages10000(benchmark::State &state)
{
    ChatScreenParams params;
    params.group = groupOf();
    params.ownDeviceId = kOwnDevice;
    ChatScreenState screen(params);
    const QList<Message> messages = chatMessages();
    screen.applyMessages(messages);
    screen.layoutList(std::nullopt);
    for (auto _ : state) {
        screen.applyMessages(messages);
        // Fewer than 5000 shown messages make the run an error, so a screen that lost its content
        // cannot pass as a fast one.
        if (screen.model().visible().size() < kMessages / 2)
            state.SkipWithError("the messages were not shown");
        benchmark::DoNotOptimize(screen.model().keyIndex().size());
    }
}
// Each repetition runs the whole function again and so starts with a new screen.
BENCHMARK(applyMessages10000)->Repetitions(kiveta::bench::BenchReport::kRounds);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    kiveta::bench::BenchReport report;
    kiveta::bench::runBenchmarks(argc, argv, report);
    // Seconds become milliseconds here: 0.015 is printed as 15, within the target of 20.
    kiveta::bench::BenchReport::line("apply_messages_10000_ms",
                                     report.seconds("applyMessages10000") * 1000.0, "ms", "<=", 20);
    return 0;
}
