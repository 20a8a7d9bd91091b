// Saving the draft of one chat as the composer's draft timer does, with 30 other chats holding
// drafts: one step of the drafts' write chain that reads and opens the sealed drafts, replaces
// the chat's draft, seals and writes them back into the preferences file.
#include "app/bridge/native_core_test_support.h"
#include "app/chats/drafts/draft_store.h"
#include "app/core/key_store_test_support.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"
#include "bench_report.h"

#include <QApplication>
#include <QDir>

namespace {

using namespace kiveta;
using kiveta::testing::runTask;

constexpr int kOtherChats = 30;

struct Account
{
    kiveta::testing::TempAppFolders folders;
    SecureStorage storage = kiveta::testing::freshSecureStorage();
    Preferences preferences{QDir(folders.supportFolder()).filePath(QStringLiteral("p.json"))};
    DraftStore drafts{preferences, QStringLiteral("bench-account"), storage};
};

Account *account = nullptr;

ChatDraft draft(const QString &text, std::optional<QString> view = std::nullopt)
{
    ChatDraft typed;
    typed.text = text;
    typed.view = std::move(view);
    typed.formats = {FormatSpan{0, 4, FormatStyle::bold}};
    return typed;
}

void saveDraft(benchmark::State &state)
{
    int typed = 0;
    for (auto _ : state) {
        const QString text =
            QStringLiteral("Черновик, набранный в этом чате, версия %1").arg(++typed);
        runTask(account->drafts.saveDraft(QStringLiteral("chat-open"), draft(text)));
    }
    const std::optional<ChatDraft> saved =
        runTask(account->drafts.readDraft(QStringLiteral("chat-open")));
    if (!saved || !saved->text.endsWith(QString::number(typed)))
        state.SkipWithError("the draft was not saved");
}
BENCHMARK(saveDraft)->Repetitions(kiveta::bench::BenchReport::kRounds);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The native core of this build, where the test support looks for it.
    qputenv("KIVETA_BIN_DIR", KIVETA_BENCH_BIN_DIR);
    QApplication app(argc, argv);
    kiveta::testing::startNativeCoreOnce();
    Account bench;
    account = &bench;
    for (int i = 0; i < kOtherChats; ++i) {
        runTask(bench.drafts.saveDraft(QStringLiteral("chat-%1").arg(i),
                                       draft(QStringLiteral("Недописанное сообщение номер %1").arg(i))));
    }
    runTask(bench.drafts.saveDraft(QStringLiteral("chat-open"),
                                   draft(QStringLiteral("В теме"), QStringLiteral("topic"))));

    kiveta::bench::BenchReport report;
    kiveta::bench::runBenchmarks(argc, argv, report);
    kiveta::bench::BenchReport::line("draft_save_ms", report.seconds("saveDraft") * 1000.0, "ms",
                                     "<", 2);
    return 0;
}
