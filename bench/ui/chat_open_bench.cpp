// Opening a chat of 5,000 messages (every tenth a photo) at 1920 x 1080: from the moment the
// loaded messages are handed to the screen's rows to the first finished paint of the message
// list, the rows' estimates for every message and the layout of the rows in view included.
#include "app/ui/chat/bubble/chat_row_provider.h"
#include "app/ui/chat/message_list/message_list_view.h"
#include "app/ui/style/app_palette.h"

#include "bench_report.h"
#include "sample_chat.h"

#include <QApplication>
#include <QImage>

#include <memory>

namespace {

using namespace kiveta;

constexpr int kMessages = 5000;

int g_round = 0;

void openChat(benchmark::State &state)
{
    const QPalette palette = AppPalette::variant(ThemeFamily::standard, false).toQPalette();
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        // Each round's photos are new to the preview cache, as in a chat opened for the first time.
        auto chat = std::make_unique<bench::SampleChat>(kMessages, ++g_round);
        const QList<Message> loaded = chat->visible;
        chat->visible.clear();
        state.ResumeTiming();

        chat->visible = loaded;
        auto rows = std::make_unique<ChatRowProvider>(chat->context);
        auto view = std::make_unique<MessageListView>(rows.get());
        view->setPalette(palette);
        view->resize(1920, 1080);
        rows->attachView(view.get());
        view->reset(kMessages, false, false);
        view->viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());

        state.PauseTiming();
        view.reset();
        rows.reset();
        chat.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(openChat)->Repetitions(kiveta::bench::BenchReport::kRounds)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kiveta::bench::BenchReport report;
    kiveta::bench::runBenchmarks(argc, argv, report);
    kiveta::bench::BenchReport::line("chat_open_5000_first_paint_ms",
                                     report.seconds("openChat") * 1000.0, "ms", "<=", 150);
    return 0;
}
