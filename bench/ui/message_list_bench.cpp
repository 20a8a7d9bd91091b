// The chat's message list at 1920 x 1080: one scroll step painted with every row's text already
// laid out, as scrolling through a read chat does, and the measure of one text message, which a
// row pays once when it first comes into view. The rows wrap Russian texts of everyday lengths
// in bubbles, with the author's name on the first row of a run and the time under the text.
#include "app/ui/chat/message_list/message_list_view.h"
#include "app/ui/chat/message_list/message_row_provider.h"
#include "app/ui/style/app_palette.h"

#include "bench_report.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

namespace {

using namespace kiveta;

const QStringList &sampleTexts()
{
    static const QStringList texts{
        QStringLiteral("Привет! Ты сегодня будешь?"),
        QStringLiteral("Да, часам к семи, если электричка не опоздает"),
        QStringLiteral("Ок 👍"),
        QStringLiteral("Посмотрел макеты, в целом отлично, но есть пара замечаний по цветам и "
                       "отступам в шапке. Кнопка входа теряется на светлом фоне, а подпись под "
                       "логотипом лучше сделать на размер меньше."),
        QStringLiteral("Купила билеты на субботу 🎉"),
        QStringLiteral("Напомни, пожалуйста, адрес. Я записывал, но листок куда-то делся"),
        QStringLiteral("Спасибо!"),
        QStringLiteral(
            "Сегодня в офисе отключат воду с 14:00 до 16:00, плановые работы. Кофемашина "
            "тоже не будет работать, так что запаситесь заранее. Завтра всё вернут как "
            "было, обещали не задерживать."),
        QStringLiteral("Договорились, жду"),
        QStringLiteral("А что с отчётом за квартал? Бухгалтерия просит прислать до пятницы, иначе "
                       "не успеют свести цифры"),
        QStringLiteral("Скинь фото, когда доедешь"),
        QStringLiteral("Я уже на месте, вы где?"),
    };
    return texts;
}

// Bubbles of wrapped text as the chat draws them; a measure lays the text out and keeps the
// layout for the paints that follow.
class TextRows : public MessageRowProvider
{
public:
    static constexpr int kPadX = 12;
    static constexpr int kPadY = 8;
    static constexpr int kGap = 4;
    static constexpr int kMaxBubble = 560;

    explicit TextRows(int count)
        : m_count(count)
        , m_font(QApplication::font())
        , m_nameFont(QApplication::font())
        , m_timeFont(QApplication::font())
        , m_colours(AppPalette::variant(ThemeFamily::standard, false))
    {
        m_nameFont.setWeight(QFont::DemiBold);
        m_timeFont.setPointSizeF(m_font.pointSizeF() * 0.8);
    }

    int rowCount() const override { return m_count; }
    QString rowKey(int index) const override { return QStringLiteral("r%1").arg(index); }
    int estimatedHeight(int, int) const override { return 60; }

    int measure(int index, int width) override
    {
        auto layout = std::make_unique<QTextLayout>(text(index), m_font);
        layout->setCacheEnabled(true);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        const int textWidth = bubbleWidth(width) - 2 * kPadX;
        double y = 0;
        double natural = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(textWidth);
            line.setPosition(QPointF(0, y));
            y += line.height();
            natural = std::max(natural, line.naturalTextWidth());
        }
        layout->endLayout();
        m_textWidths[index] = int(std::ceil(natural));
        const int height = int(std::ceil(y)) + header(index) + QFontMetrics(m_timeFont).height() +
                           2 * kPadY + kGap;
        m_layouts[index] = std::move(layout);
        return height;
    }

    void paint(QPainter &painter, const QRect &rect, int index,
               const MessageRowState &state) override
    {
        const auto found = m_layouts.find(index);
        if (found == m_layouts.end())
            return;
        const QTextLayout &layout = *found->second;
        const bool own = index % 4 == 3;
        const int width = std::min(bubbleWidth(rect.width()), m_textWidths[index] + 2 * kPadX);
        const QRect bubble(own ? rect.right() + 1 - width : rect.left(), rect.top(), width,
                           rect.height() - kGap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(state.highlighted ? m_colours.primary.lighter(160)
                                           : (own ? m_colours.raised : m_colours.surface));
        painter.drawRoundedRect(bubble, 12, 12);
        int y = bubble.top() + kPadY;
        if (header(index) > 0) {
            painter.setFont(m_nameFont);
            painter.setPen(m_colours.primary);
            painter.drawText(
                QRect(bubble.left() + kPadX, y, bubble.width() - 2 * kPadX, header(index)),
                Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Анна Смирнова"));
            y += header(index);
        }
        painter.setPen(m_colours.text);
        layout.draw(&painter, QPointF(bubble.left() + kPadX, y));
        painter.setFont(m_timeFont);
        painter.setPen(m_colours.secondaryText);
        painter.drawText(bubble.adjusted(kPadX, kPadY, -kPadX, -kPadY / 2),
                         Qt::AlignRight | Qt::AlignBottom,
                         QStringLiteral("12:%1").arg(index % 60, 2, 10, QLatin1Char('0')));
    }

    void click(int, const QPoint &, Qt::MouseButton) override {}

    QString accessibleName(int index) const override
    {
        return QStringLiteral("Анна Смирнова: ") + text(index);
    }

private:
    static QString text(int index) { return sampleTexts()[index % sampleTexts().size()]; }
    int header(int index) const
    {
        return index % 3 == 0 ? QFontMetrics(m_nameFont).height() + 2 : 0;
    }
    static int bubbleWidth(int width) { return std::min(kMaxBubble, width * 7 / 10); }

    int m_count;
    QFont m_font;
    QFont m_nameFont;
    QFont m_timeFont;
    AppPalette m_colours;
    std::unordered_map<int, std::unique_ptr<QTextLayout>> m_layouts;
    std::unordered_map<int, int> m_textWidths;
};

constexpr int kRows = 5000;
constexpr int kStep = 40;
constexpr int kWarmSteps = 120;

int g_rowsInView = 0;

void scrollFrame(benchmark::State &state)
{
    TextRows rows(kRows);
    MessageListView view(&rows);
    view.setPalette(AppPalette::variant(ThemeFamily::standard, false).toQPalette());
    view.resize(1920, 1080);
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
    TextRows rows(kRows);
    // The longer texts, which wrap over several lines at the bubble's width.
    const QList<int> wrapped{3, 7, 9, 5};
    int next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rows.measure(wrapped[next], 1920 - 24));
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
