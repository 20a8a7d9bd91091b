// One chat-list row painted by its delegate at a device pixel ratio of 2, as a repaint of the
// list paints each visible row: the rows take turns among a pinned direct chat with emoji, a
// group with a two-line draft and an unread badge, a muted chat with a large count, and an
// island header, so no text layout is reused from the row before.
#include "app/ui/home/chat_list_model.h"
#include "app/ui/home/chat_row_delegate.h"
#include "app/ui/style/app_palette.h"

#include "bench_report.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>

namespace {

using namespace kiveta;

QList<ChatListRow> sampleRows()
{
    ChatListRow pinned;
    pinned.key = pinned.chat.id = QStringLiteral("c-1");
    pinned.chat.isDirect = true;
    pinned.title = QStringLiteral("Мама ❤️");
    pinned.line = QStringLiteral("Вы: Купила билеты на субботу 🎉");
    pinned.time = QStringLiteral("09:05");
    pinned.pinned = true;

    ChatListRow draft;
    draft.key = draft.chat.id = QStringLiteral("c-2");
    draft.title = QStringLiteral("Проект «Северный ветер»");
    draft.lineKind = ChatRowLine::draft;
    draft.line = QStringLiteral("Посмотрел макеты, в целом отлично, но есть пара замечаний по "
                                "цветам и отступам в шапке 🙂");
    draft.time = QStringLiteral("Ср");
    draft.unread = 2;
    draft.emphasised = true;

    ChatListRow muted;
    muted.key = muted.chat.id = QStringLiteral("c-3");
    muted.title = QStringLiteral("Соседи по дому 🏠");
    muted.lineKind = ChatRowLine::unread;
    muted.line = QStringLiteral("Новые сообщения");
    muted.time = QStringLiteral("Пн");
    muted.unread = 1234;
    muted.muted = true;

    ChatListRow island;
    island.kind = ChatListRow::Kind::island;
    island.key = QStringLiteral("island:i-1");
    island.island.id = QStringLiteral("i-1");
    island.island.title = QStringLiteral("Работа");
    island.island.emoji = QStringLiteral("💼");
    island.chatCount = 12;
    island.unreadSum = 7;
    return {pinned, draft, muted, island};
}

void paintRow(benchmark::State &state)
{
    ChatListModel model;
    model.setRows(sampleRows());
    ChatRowDelegate delegate(&model, nullptr, QStringLiteral("d-own"));
    QStyleOptionViewItem option;
    option.palette = AppPalette::variant(ThemeFamily::standard, false).toQPalette();
    option.font = QApplication::font();
    option.state = QStyle::State_Enabled;
    QImage image(QSize(360, 72) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    int next = 0;
    for (auto _ : state) {
        const QModelIndex index = model.index(next);
        next = (next + 1) % model.rowCount();
        option.rect = QRect(QPoint(), delegate.sizeHint(option, index).boundedTo(QSize(360, 72)));
        QPainter painter(&image);
        delegate.paint(&painter, option, index);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(paintRow)->Repetitions(kiveta::bench::BenchReport::kRounds);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kiveta::bench::BenchReport report;
    kiveta::bench::runBenchmarks(argc, argv, report);
    kiveta::bench::BenchReport::line("chat_row_paint_ms", report.seconds("paintRow") * 1000.0, "ms",
                                     "<=", 1);
    return 0;
}
