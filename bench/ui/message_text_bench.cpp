// A message's text measured as a row does when it first comes into view: the content set on a
// reused layout and laid out at the bubble's width. The texts mix plain Russian sentences with
// bold, a link, a mention, a spoiler, emoji and a quote block.
#include "app/ui/chat/markup/message_text_layout.h"
#include "app/ui/style/app_palette.h"

#include "bench_report.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

namespace {

using namespace kiveta;

// Spans are a start and a length in QString's UTF-16 units, so an emoji such as the cat below
// counts as two.
struct Sample
{
    QString text;
    QList<FormatSpan> formats;
    QList<MentionSpan> mentions;
};

const QList<Sample> &samples()
{
    // In the third text the spoiler (18, 26) covers units 18 to 43, with both halves of the cat
    // emoji, and the italic (45, 14) ends at 58, before the exclamation mark. In the fourth the
    // quote (10, 21) ends at 30, just short of the line break at 31. A changed text needs its
    // spans counted again.
    static const QList<Sample> list{
        {QStringLiteral("Посмотрел макеты, в целом отлично, но есть пара замечаний по цветам и "
                        "отступам в шапке. Кнопка входа теряется на светлом фоне."),
         {},
         {}},
        {QStringLiteral("Марина, глянь https://example.org/plan — там всё расписано 🎉"),
         {{45, 3, FormatStyle::bold}},
         {{QStringLiteral("u1"), 0, 6}}},
        {QStringLiteral("Ответ на загадку: это был кот, конечно же 😺 Не подглядывай!"),
         {{18, 26, FormatStyle::spoiler}, {45, 14, FormatStyle::italic}},
         {}},
        {QStringLiteral("Ты писал:\nзавтра в семь у входа\nДа, всё в силе, возьму с собой зонт"),
         {{10, 21, FormatStyle::quote}},
         {}},
    };
    return list;
}

// Reads the application's font, so it may run only once main has built the QApplication.
MarkupStyle style()
{
    const AppPalette palette = AppPalette::variant(ThemeFamily::standard, false);
    return MarkupStyle{QApplication::font(), palette.text, palette.primary};
}

void measureText(benchmark::State &state)
{
    // One layout takes the texts in turn, so every pass sets content that differs from the pass
    // before.
    MessageTextLayout layout;
    layout.setStyle(style());
    int next = 0;
    for (auto _ : state) {
        const Sample &sample = samples()[next];
        layout.setContent(sample.text, sample.formats, sample.mentions);
        benchmark::DoNotOptimize(layout.measure(536));
        next = (next + 1) % int(samples().size());
    }
}
BENCHMARK(measureText)->Repetitions(kiveta::bench::BenchReport::kRounds);

void paintText(benchmark::State &state)
{
    // Everything up to the measure happens before the timed loop, which leaves painting alone in
    // the figure.
    std::vector<std::unique_ptr<MessageTextLayout>> layouts;
    for (const Sample &sample : samples()) {
        layouts.push_back(std::make_unique<MessageTextLayout>());
        layouts.back()->setStyle(style());
        layouts.back()->setContent(sample.text, sample.formats, sample.mentions);
        layouts.back()->measure(536);
    }
    // 1120 x 400 pixels, addressed as 560 x 200. Text 536 wide painted at x = 12 ends at 548 and
    // leaves the same margin on the right.
    QImage image(QSize(560, 200) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // Stays open across the loop, so starting and ending a painter is not timed.
    QPainter painter(&image);
    size_t next = 0;
    for (auto _ : state) {
        layouts[next]->paint(painter, QPointF(12, 8));
        next = (next + 1) % layouts.size();
    }
    benchmark::DoNotOptimize(image.constBits());
}
BENCHMARK(paintText)->Repetitions(kiveta::bench::BenchReport::kRounds);

} // namespace

int main(int argc, char **argv)
{
    // Must precede the QApplication, which picks its platform plugin when it is built. A platform
    // set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kiveta::bench::BenchReport report;
    kiveta::bench::runBenchmarks(argc, argv, report);
    kiveta::bench::BenchReport::line("message_text_measure_ms",
                                     report.seconds("measureText") * 1000.0, "ms", "<=", 0.2);
    kiveta::bench::BenchReport::line("message_text_paint_ms", report.seconds("paintText") * 1000.0,
                                     "ms", "<=", 0.5);
    return 0;
}
