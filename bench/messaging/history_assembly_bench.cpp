// One history page of 50 stored messages as the chat screen assembles it: every body decoded,
// copies merged, edits and reactions folded, and each plain message shown with its latest edit.
#include "app/messaging/outbox/author_key.h"
#include "app/messaging/outbox/history_assembly.h"
#include "app/model/message_body.h"
#include "bench_report.h"

namespace {

using namespace kiveta;

// The order matters twice: historyPage picks the sender by index modulo 4, and kMembers refers to
// these entries by position. Keep this list above kMembers, since globals of one file are
// initialised from top to bottom.
const QStringList kDevices{QStringLiteral("anna-phone"), QStringLiteral("anna-pc"),
                           QStringLiteral("boris-phone"), QStringLiteral("vera-phone")};
// Both of anna's devices carry the same key, so the page has one author writing from two devices.
const QList<MemberDevice> kMembers{{kDevices[0], QStringLiteral("anna")},
                                   {kDevices[2], QStringLiteral("boris")},
                                   {kDevices[3], QStringLiteral("vera")},
                                   {kDevices[1], QStringLiteral("anna")}};

// 30 texts (some formatted, with mentions, replies or photos), 12 reactions, 6 edits, a pin and
// a topic operation; two texts are deleted.
QList<LogEntry> historyPage()
{
    QList<LogEntry> page;
    QList<qint64> texts;
    // The page size doubles as the entry index i, so seq is 1001 + i and no two entries share one.
    for (qint64 seq = 1001; page.size() < 50; ++seq) {
        const qsizetype i = page.size();
        MessagePayload payload;
        // The first matching case wins: i = 11 fits this test and the i % 8 == 3 one, and becomes
        // a reaction. The size check turns i = 1 into a text, as only one text exists by then.
        if (i % 5 == 1 && texts.size() > 2) {
            payload.reaction =
                ReactionPayload{texts[i % texts.size()],
                                i % 2 ? QStringLiteral("👍") : QStringLiteral("❤"), i % 10 == 6};
        } else if (i % 8 == 3 && !texts.isEmpty()) {
            payload.edit = EditPayload{texts.last(), QStringLiteral("в девять у входа в музей")};
            payload.formats = {FormatSpan{2, 6, FormatStyle::bold}};
        } else if (i == 47) {
            // Entry 0 is a text, so the list is not empty here and the pin names seq 1001.
            payload.pin = PinPayload{texts.front()};
        } else if (i == 48) {
            payload.topicOp = TopicOp{TopicAction::create, QStringLiteral("t1"),
                                      QStringLiteral("Ужин"), QStringLiteral("🍝")};
        } else {
            payload.text = QStringLiteral("Встречаемся в восемь у входа в музей, берите билеты");
            // The extras are chosen independently and can combine: i = 0 gets formats, a mention
            // and a photo but no reply, for want of an earlier text, while i = 12 gets formats and
            // a reply.
            if (i % 3 == 0)
                payload.formats = {FormatSpan{13, 6, FormatStyle::bold},
                                   FormatSpan{22, 5, FormatStyle::italic}};
            if (i % 7 == 0)
                payload.mentions = {MentionSpan{QStringLiteral("user-vera"), 0, 5}};
            if (i % 4 == 0 && !texts.isEmpty())
                payload.replyTo = texts.last();
            if (i % 9 == 0)
                payload.files = {
                    AttachmentRecord{QStringLiteral("att/1/photo"), QByteArray(32, 'k'),
                                     QStringLiteral("IMG_2041.jpg"), QStringLiteral("image/jpeg"),
                                     2481920, QByteArray(1200, 'p')}};
            texts.append(seq);
        }
        const QString &device = kDevices[i % kDevices.size()];
        page.append(LogEntry{QStringLiteral("group-1"), std::uint64_t(seq), device,
                             device.startsWith(QStringLiteral("anna")), 1798761600000 + seq * 7000,
                             true, encodeMessagePayload(payload), i == 10 || i == 20});
    }
    return page;
}

std::size_t assemble(const QList<LogEntry> &page, const AuthorKeyOf &authorOf)
{
    QList<Message> messages;
    messages.reserve(page.size());
    for (const LogEntry &entry : page)
        messages.append(Message::fromLogEntry(entry));
    // Edits and reactions are collected from the merged list, so this has to come before both.
    messages = mergeBySeq(messages);
    const auto edits = editsBySeq(messages, authorOf);
    const auto reactions = reactionsBySeq(messages, authorOf);
    QList<Message> shown;
    for (const Message &message : messages) {
        if (!message.isPlain())
            continue;
        const auto edit = edits.constFind(message.seq);
        shown.append(edit == edits.cend() ? message : withEdit(message, *edit));
    }
    // Keeps the compiler from dropping the work on the list, of which only the size is used
    // afterwards.
    benchmark::DoNotOptimize(shown);
    return std::size_t(shown.size() + edits.size() + reactions.size());
}

void assembleHistoryPage(benchmark::State &state)
{
    const QList<LogEntry> page = historyPage();
    const AuthorKeyOf authorOf = authorKeyOf(kMembers, kDevices[1]);
    // The page, the author lookup and this reference result are made before the timed loop, so
    // encoding the payloads is not measured.
    const std::size_t expected = assemble(page, authorOf);
    for (auto _ : state) {
        if (assemble(page, authorOf) != expected)
            state.SkipWithError("the page assembled differently");
    }
}
BENCHMARK(assembleHistoryPage)->Repetitions(kiveta::bench::BenchReport::kRounds);

} // namespace

int main(int argc, char **argv)
{
    kiveta::bench::BenchReport report;
    kiveta::bench::runBenchmarks(argc, argv, report);
    // The name has to match the registered function. Seconds become milliseconds here: 0.0015 s is
    // reported as 1.5 ms.
    kiveta::bench::BenchReport::line("history_page_assembly_50_ms",
                                     report.seconds("assembleHistoryPage") * 1000.0, "ms", "<", 2);
    return 0;
}
