// One new message in a chat list of 500 chats in 10 islands (5 pinned, 40 muted, 30 with drafts,
// every chat with a last message and read counts, a notes chat in its island): the entries are
// assembled anew, turned into rows and diffed into the list model, as the home screen does on
// every repaint. Each round brings another chat to the top.
#include "app/core/local_time.h"
#include "app/ui/home/chat_list_entries.h"
#include "app/ui/home/chat_list_model.h"
#include "app/ui/home/chat_list_rows.h"

#include "bench_report.h"

#include <QCoreApplication>

namespace {

using namespace kiveta;

constexpr int kChats = 500;
constexpr int kIslands = 10;
const QString kOwnDevice = QStringLiteral("d-own");

// Pads the number to four digits, so 7 becomes chat-0007. Groups, cursors, pins, mutes and drafts
// are all matched by this id, so it has to be built here and nowhere else.
QString chatId(int i)
{
    return QStringLiteral("chat-%1").arg(i, 4, 10, QLatin1Char('0'));
}

MemberRecord member(const QString &device, const QString &user, const QString &name)
{
    MemberRecord m;
    m.deviceId = device;
    m.userId = user;
    m.displayName = name;
    return m;
}

// Holds the home screen's inputs and its model between rounds. newMessage() changes only the
// inputs; rebuild() carries them into the model, so it must follow for the change to show.
struct ChatListFixture
{
    ChatListSource source;
    ChatRowContext context;
    ChatListModel model;
    QDateTime now = QDateTime::currentDateTime();
    // Chat 499 has the oldest last message, so it is the first to be brought up.
    int next = kChats - 1;

    ChatListFixture()
    {
        source.ownDeviceId = context.ownDeviceId = kOwnDevice;
        for (int i = 0; i < kIslands; ++i) {
            Island island;
            island.id = QStringLiteral("isl%1").arg(i);
            island.title = QStringLiteral("Остров %1").arg(i);
            // Collapses islands 3 and 7.
            island.collapsed = i % 4 == 3;
            source.layout.islands.append(island);
        }
        QMap<QString, qint64> cursors;
        for (int i = 0; i < kChats; ++i) {
            GroupRecord g;
            g.id = chatId(i);
            // Every third chat is direct and keeps an empty group name. Chat 7 is not among them,
            // so the solo chat has a name like the groups.
            g.isDirect = i % 3 == 0;
            g.isSolo = i == 7;
            if (!g.isDirect)
                g.name = QStringLiteral("Группа %1").arg(i);
            g.createdAt = now.addDays(-200);
            // Each chat is 97 seconds older than the one before it, which makes chat 0 the newest
            // and spreads the list over about 13 hours.
            g.lastMessageAt = now.addSecs(-97 * i);
            g.messageCount = 40 + i;
            g.members = {member(kOwnDevice, QStringLiteral("u-own"), QStringLiteral("Я")),
                         member(QStringLiteral("d-%1").arg(i), QStringLiteral("u-%1").arg(i),
                                QStringLiteral("Собеседник %1").arg(i))};
            source.groups.append(g);
            // Leaves 0 to 3 messages unread in turn: chat 7 has 47 messages and its cursor stands
            // at 44.
            cursors.insert(g.id, g.messageCount - i % 4);
            // Every fifth chat stays outside the islands. The other 400 fall into eight islands of
            // 50, since numbers ending in 0 or 5 are the ones left out and isl0 and isl5 get no
            // chats.
            if (i % 5 != 0)
                source.layout.chats.insert(g.id, QStringLiteral("isl%1").arg(i % kIslands));
            Message last;
            last.groupId = g.id;
            last.decrypted = true;
            last.senderDeviceId = QStringLiteral("d-%1").arg(i);
            last.payload.text = QStringLiteral("Сообщение номер %1 о планах на выходные").arg(i);
            last.time = fromMillis(g.lastMessageAt->toMSecsSinceEpoch());
            context.lastMessages.insert(g.id, last);
        }
        source.readCursors = cursors;
        // The multipliers here and below keep the picked chats distinct and under 500: the last
        // pinned is 164, the last muted 430 and the last with a draft 466.
        for (int i = 0; i < 5; ++i)
            source.pinnedMuted.pinned.add(chatId(i * 41));
        for (int i = 0; i < 40; ++i)
            source.pinnedMuted.muted.add(chatId(i * 11 + 1));
        for (int i = 0; i < 30; ++i)
            context.drafts.insert(chatId(i * 16 + 2), ChatDraft{.text = QStringLiteral("черновик")});
        // Fills the model once, so the first timed round already compares against a full list.
        rebuild();
    }

    // The unread counts come out of the assembled list and the rows are made from the context, so
    // the context has to be refreshed between the two steps; otherwise the rows would show the
    // previous round's counts and time.
    void rebuild()
    {
        const ChatList list = assembleChatList(source);
        context.unread = list.unread;
        context.pinnedMuted = source.pinnedMuted;
        context.activityTimes = source.activityTimes;
        context.now = now;
        model.setRows(chatListRows(list.entries, context));
    }

    // A message arrives in the chat lowest in the list, as "message:new" counts it.
    void newMessage()
    {
        const QString id = chatId(next);
        // Walks from 499 down to 0 and then wraps. After a full lap chat 499 is again the one
        // longest without a message, so the choice stays right for any number of rounds.
        next = next == 0 ? kChats - 1 : next - 1;
        // The clock moves before it is used, so the new message is later than every other and its
        // chat sorts as the most recent.
        now = now.addSecs(1);
        source.newMessageCounts[id] += 1;
        source.activityTimes.insert(id, now);
        // A reference into the stored messages, so the two assignments change the row's content in
        // place.
        Message &last = context.lastMessages[id];
        last.time = fromMillis(now.toMSecsSinceEpoch());
        last.payload.text = QStringLiteral("Новое в %1").arg(id);
    }
};

// The fixture is built outside the timed loop and kept through it, so every iteration makes one
// real change and pays for assembling, row building and diffing together.
void rebuild500(benchmark::State &state)
{
    ChatListFixture fixture;
    for (auto _ : state) {
        fixture.newMessage();
        fixture.rebuild();
        // Fewer than 250 rows would mean chats were lost, and the time would then describe a
        // smaller list.
        if (fixture.model.rowCount() < kChats / 2)
            state.SkipWithError("the list lost its rows");
        benchmark::DoNotOptimize(fixture.model.rows().data());
    }
}
BENCHMARK(rebuild500)->Repetitions(kiveta::bench::BenchReport::kRounds);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    kiveta::bench::BenchReport report;
    kiveta::bench::runBenchmarks(argc, argv, report);
    kiveta::bench::BenchReport::line("chat_list_rebuild_500_ms",
                                     report.seconds("rebuild500") * 1000.0, "ms", "<=", 5);
    return 0;
}
