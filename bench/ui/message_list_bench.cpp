// The chat's message list at 1920 x 1080 over the real rows: one scroll step painted with every
// row already laid out, as scrolling through a read chat does, and the first measure of one text
// message (its row worked out, its bubble built and laid out), which a row pays once when it
// first comes into view. The chat is a group's: Russian texts of everyday lengths, sender names
// on the first row of a run, every tenth message a photo.
#include "app/ui/chat/bubble/chat_row_provider.h"
#include "app/ui/chat/message_list/message_list_view.h"
#include "app/ui/style/app_palette.h"

#include "bench_report.h"
#include "sample_chat.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>

namespace {

using namespace kiveta;

constexpr int kRows = 5000;
constexpr int kStep = 40;
constexpr int kWarmSteps = 120;

int g_rowsInView = 0;

void scrollFrame(benchmark::State &state)
{
    bench::SampleChat chat(kRows);
    ChatRowProvider rows(chat.context);
    MessageListView view(&rows);
    view.setPalette(AppPalette::variant(ThemeFamily::standard, false).toQPalette());
    view.resize(1920, 1080);
    rows.attachView(&view);
    view.reset(kRows, false, false);
    view.show();
    QScrollBar *bar = view.verticalScrollBar();
    // Every row of the scrolled stretch is measured once before the frames are timed.
    for (int i = 0; i < kWarmSteps; ++i)
        bar->setValue(bar->value() - kStep);
    const int top = bar->value();
    bar->setValue(bar->maximum());
    const int bottom = bar->value();
    g_rowsInView = int(view.layout().visibleRows().size());
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int direction = -1;
    for (auto _ : state) {
        int next = bar->value() + direction * kStep;
        if (next < top || next > bottom) {
            direction = -direction;
            next = bar->value() + direction * kStep;
        }
        bar->setValue(next);
        view.viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(scrollFrame)->Repetitions(kiveta::bench::BenchReport::kRounds);

void measureRow(benchmark::State &state)
{
    bench::SampleChat chat(kRows);
    const BubbleTheme theme =
        BubbleTheme::from(AppPalette::variant(ThemeFamily::standard, false), QApplication::font());
    MessageBubble bubble;
    // The longer texts, which wrap over several lines at the bubble's width.
    const QList<int> wrapped{3, 7, 9, 5};
    int next = 0;
    for (auto _ : state) {
        bubble.set(buildRow(chat.context, wrapped[next]), theme, chat.context.timeZone);
        benchmark::DoNotOptimize(bubble.layOut(1920 - 24, 1920));
        next = (next + 1) % int(wrapped.size());
    }
}
BENCHMARK(measureRow)->Repetitions(kiveta::bench::BenchReport::kRounds);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kiveta::bench::BenchReport report;
    kiveta::bench::runBenchmarks(argc, argv, report);
    std::printf("rows in view while scrolling: %d\n", g_rowsInView);
    kiveta::bench::BenchReport::line("chat_scroll_frame_ms", report.seconds("scrollFrame") * 1000.0,
                                     "ms", "<=", 8);
    kiveta::bench::BenchReport::line("message_row_measure_ms",
                                     report.seconds("measureRow") * 1000.0, "ms", "<=", 0.2);
    return 0;
}
