/*
 * These tests drive one text layout through its public calls and judge it by line counts, heights,
 * hit results and painted pixels. Each test sets a style and content, then measures at a width
 * before it hits or paints, because both work on the last measured layout. Helpers build numbered
 * lines, list what a horizontal sweep of taps meets, and paint into an image at a device scale.
 * The spoiler test also saves its images to a folder for viewing, and no check reads them back.
 */
#include "app/ui/chat/markup/message_text_layout.h"

#include "app/ui/style/app_palette.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <algorithm>

#include <gtest/gtest.h>

using namespace kiveta;

namespace {

using Kind = MarkupHit::Kind;

// The line height factor stays at its default, so a 14 pixel font asks for 14 * 1.35 = 18.9 pixels
// a line. The size is in pixels rather than points so that it doesn't depend on the screen's DPI.
MarkupStyle markupStyle(bool dark = false)
{
    const AppPalette palette = AppPalette::variant(ThemeFamily::standard, dark);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    return MarkupStyle{font, palette.text, palette.primary};
}

// The break goes only between lines: lines(13) has 12 breaks and no trailing one, which would
// count as a further empty line.
QString lines(int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list.append(QStringLiteral("строка %1").arg(i));
    return list.join(u'\n');
}

// The kinds met along the first line, left to right, each change once.
QList<Kind> kindsAlongFirstLine(const MessageTextLayout &layout, qreal width, qreal y)
{
    QList<Kind> kinds;
    // Samples sit at pixel centres, one per pixel, so a range narrower than a pixel can be stepped
    // over.
    for (qreal x = 0.5; x < width; x += 1) {
        const Kind kind = layout.hitTest(QPointF(x, y)).kind;
        if (kinds.isEmpty() || kinds.last() != kind)
            kinds.append(kind);
    }
    return kinds;
}

QImage render(const MessageTextLayout &layout, QSizeF size, qreal scale, const QColor &background)
{
    QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    // Must come before the painter is created. The painter then works in logical units, so the
    // same paint call fills the larger image: 400 wide at scale 2 is 800 pixels.
    image.setDevicePixelRatio(scale);
    image.fill(background);
    QPainter painter(&image);
    layout.paint(painter, QPointF(0, 0));
    return image;
}

} // namespace

TEST(MessageTextLayoutTest, OnlyALongPlainTextIsShortenedToEightLinesBehindTheToggle)
{
    // The 12 and 13 line cases pin both sides of the threshold: nothing is cut until more than 12
    // lines exist, and then 8 remain. The wrapped case is one paragraph of 175 characters with no
    // break in it, so its whole line count comes from the width of 60.
    const struct
    {
        const char *name;
        QString text;
        QList<FormatSpan> formats;
        qreal width;
        bool collapsible;
        int expandedLines; // 0: whatever the wrapping gives
    } cases[] = {
        {"twelve lines are shown whole", lines(12), {}, 300, false, 12},
        {"thirteen lines are cut to eight", lines(13), {}, 300, true, 13},
        {"a wrapped paragraph counts its wrapped lines",
         lines(4).replace(u'\n', u' ').repeated(5),
         {},
         60,
         true,
         0},
        {"a code block is never shortened",
         lines(40),
         {{0, int(lines(40).size()), FormatStyle::code}},
         300,
         false,
         40},
        {"bold spans do not stop the shortening",
         lines(13),
         {{0, 20, FormatStyle::bold}},
         300,
         true,
         13},
        {"no width never shortens", lines(13), {}, 0, false, 0},
    };
    // Shared by all the cases on purpose, so state left over from one text would show up in the
    // next.
    MessageTextLayout layout;
    layout.setStyle(markupStyle());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        layout.setContent(c.text, c.formats, {});
        // The previous case ended expanded and setContent isn't relied on to reset the flag.
        layout.setCollapsed(true);
        EXPECT_EQ(layout.isCollapsible(c.width), c.collapsible);
        const int collapsedLines = layout.lineCount(c.width);
        const qreal collapsedHeight = layout.measure(c.width).height();
        layout.setCollapsed(false);
        const int expandedLines = layout.lineCount(c.width);
        if (c.expandedLines > 0) {
            EXPECT_EQ(expandedLines, c.expandedLines);
        }
        EXPECT_EQ(collapsedLines, c.collapsible ? 8 : expandedLines);
        if (c.collapsible) {
            EXPECT_GT(expandedLines, 12);
        }
        if (c.collapsible) {
            EXPECT_LT(collapsedHeight, layout.measure(c.width).height());
            // Taken while expanded: the toggle's row is still there as the last one, and one pixel
            // above the bottom edge falls inside it.
            const QPointF belowText(c.width / 2, layout.measure(c.width).height() - 1);
            EXPECT_EQ(layout.hitTest(belowText).kind, Kind::toggle)
                << "the toggle takes taps across its whole row";
        }
    }
}

TEST(MessageTextLayoutTest, ABreakBetweenAQuoteAndACodeBlockIsTheirEdgeNotAnEmptyLine)
{
    MessageTextLayout layout;
    const MarkupStyle style = markupStyle();
    layout.setStyle(style);
    // The quote covers offset 0 and the code offset 2, so the break at offset 1 belongs to
    // neither. If it were laid out as a line of its own, the height would grow by a third line and
    // the count would be 3.
    layout.setContent(QStringLiteral("a\nb"),
                      {{0, 1, FormatStyle::quote}, {2, 1, FormatStyle::code}}, {});
    const int oneLine = [&] {
        MessageTextLayout plain;
        plain.setStyle(style);
        plain.setContent(QStringLiteral("a"), {}, {});
        return int(plain.measure(300).height());
    }();
    // The quote's margins 4 + 4, the code box's margins 4 + 4 and insets 8 + 8.
    EXPECT_EQ(layout.measure(300).height(), 2 * oneLine + 32);
    EXPECT_EQ(layout.lineCount(300), 2);
}

TEST(MessageTextLayoutTest, TapsFindLinksMentionsAndRevealAHiddenSpoilerBeforeItsLink)
{
    MessageTextLayout layout;
    layout.setStyle(markupStyle());
    const QString text = QStringLiteral("Аня, см. https://example.org/a и всё");
    const int link = int(text.indexOf(u'h'));
    // The spoiler covers exactly the link, 21 characters from offset 9, so the same point can
    // answer as either one. The mention covers the first 3 characters.
    layout.setContent(text, {{link, 21, FormatStyle::spoiler}}, {{QStringLiteral("u1"), 0, 3}});
    const qreal y = layout.measure(600).height() / 2;

    EXPECT_EQ(kindsAlongFirstLine(layout, 600, y),
              (QList<Kind>{Kind::mention, Kind::none, Kind::spoiler, Kind::none}));
    // The 21 hidden characters are read as 8 dots, so the dots don't tell the length.
    EXPECT_EQ(layout.accessibleText(), QStringLiteral("Аня, см. •••••••• и всё"));

    qreal x = 0.5;
    while (layout.hitTest(QPointF(x, y)).kind != Kind::spoiler)
        x += 1;
    const MarkupHit spoiler = layout.hitTest(QPointF(x, y));
    EXPECT_EQ(spoiler.spoilerStart, link);
    EXPECT_TRUE(layout.reveal(spoiler.spoilerStart));
    EXPECT_FALSE(layout.reveal(spoiler.spoilerStart));

    // The point is reused without measuring again: revealing changes what a hit returns but leaves
    // the text where it was.
    const MarkupHit opened = layout.hitTest(QPointF(x, y));
    EXPECT_EQ(opened.kind, Kind::link);
    EXPECT_EQ(opened.address, QStringLiteral("https://example.org/a"));
    EXPECT_EQ(layout.hitTest(QPointF(1, y)).userId, QStringLiteral("u1"));
    EXPECT_EQ(layout.accessibleText(), text);

    // The same text and spoiler as before, so only the setContent call itself can have cleared the
    // revealed set.
    layout.setContent(text, {{link, 21, FormatStyle::spoiler}}, {});
    EXPECT_TRUE(layout.revealed().isEmpty()) << "another message starts with its spoilers hidden";
}

TEST(MessageTextLayoutTest, AHiddenSpoilerPaintsASolidBlockEvenOverEmojiUntilRevealed)
{
    // The two emoji take offsets 9 to 12, two code units each. The spoiler's end, 3 + 9 = 12,
    // falls between the halves of the second one, and the strike span's end, 17 + 5 = 22, lies
    // past the text's 19 units, so moving to whole graphemes and clipping are both exercised.
    const QString text = QStringLiteral("до тайна \U0001F600\U0001F600 после");
    const QList<FormatSpan> formats{
        {3, 9, FormatStyle::spoiler}, {0, 2, FormatStyle::bold}, {17, 5, FormatStyle::strike}};
    const QString folder = qEnvironmentVariable("KIVETA_ARTIFACTS_DIR", QDir::tempPath());
    QDir().mkpath(folder);
    for (const bool dark : {false, true}) {
        for (const qreal scale : {1.0, 2.0}) {
            SCOPED_TRACE(QStringLiteral("dark %1 scale %2").arg(dark).arg(scale).toStdString());
            const MarkupStyle style = markupStyle(dark);
            const QColor background = AppPalette::variant(ThemeFamily::standard, dark).surface;
            MessageTextLayout layout;
            layout.setStyle(style);
            layout.setContent(text, formats, {});
            const QSizeF size = layout.measure(400);
            const QImage hidden = render(layout, size, scale, background);

            // The colours inside the spoiler's middle row of pixels: one solid block.
            qreal from = 0;
            while (layout.hitTest(QPointF(from, size.height() / 2)).kind != Kind::spoiler)
                from += 1;
            qreal to = from;
            while (layout.hitTest(QPointF(to, size.height() / 2)).kind == Kind::spoiler)
                to += 1;
            // The sweep stays a pixel inside both edges, where blending with the background could
            // add colours. Steps of 0.5 reach each device pixel at scale 2, and the set absorbs
            // repeats at scale 1. QImage::pixel takes device pixels, hence the multiplication.
            QSet<QRgb> colours;
            for (qreal x = from + 1; x < to - 1; x += 0.5)
                colours.insert(
                    hidden.pixel(QPointF(x * scale, size.height() / 2 * scale).toPoint()));
            EXPECT_EQ(colours.size(), 1);

            layout.reveal(3);
            const QImage shown = render(layout, size, scale, background);
            QSet<QRgb> revealed;
            for (qreal x = from + 1; x < to - 1; x += 0.5)
                revealed.insert(
                    shown.pixel(QPointF(x * scale, size.height() / 2 * scale).toPoint()));
            EXPECT_GT(revealed.size(), 3) << "the text and the emoji show once revealed";
            const bool colourEmoji = std::any_of(revealed.cbegin(), revealed.cend(), [](QRgb rgb) {
                const QColor colour = QColor::fromRgb(rgb);
                // Yellow, as in the emoji's face: Qt's hue runs to 359 and saturation to 255, and
                // grey pixels have hue -1, so they can't pass.
                return colour.hsvSaturation() > 150 && colour.hsvHue() > 30 && colour.hsvHue() < 60;
            });
            EXPECT_TRUE(colourEmoji) << "the emoji are drawn in the colour font";

            const QString name =
                QStringLiteral("markup_%1_x%2").arg(dark ? "dark" : "light").arg(scale);
            hidden.save(QDir(folder).filePath(name + QStringLiteral("_hidden.png")));
            shown.save(QDir(folder).filePath(name + QStringLiteral("_shown.png")));

            const QString blocks = QStringLiteral(
                "Аня пишет:\nцитата в две строки, чтобы было видно полосу слева\nа вот код:\n"
                "int main() { return 0; } // очень длинная строка кода без переноса\nи ссылка "
                "https://example.org жирным");
            // The quote ends at 11 + 50 = 61 and the code at 73 + 66 = 139, both right at a line
            // break that stays outside the span. Strike covers the link alone, while bold starts
            // with it and runs on over the last word, so the two styles overlap.
            layout.setContent(blocks,
                              {{11, 50, FormatStyle::quote},
                               {73, 66, FormatStyle::code},
                               {149, 19, FormatStyle::strike},
                               {149, 26, FormatStyle::bold}},
                              {{QStringLiteral("u1"), 0, 3}});
            render(layout, layout.measure(300), scale, background)
                .save(QDir(folder).filePath(name + QStringLiteral("_blocks.png")));
            layout.setContent(lines(13), {}, {});
            layout.setCollapsed(true);
            render(layout, layout.measure(300), scale, background)
                .save(QDir(folder).filePath(name + QStringLiteral("_collapsed.png")));
        }
    }
}

TEST(MessageTextLayoutTest, ACodeLineDoesNotWrapAndItsBoxScrollsToWhatIsCutOff)
{
    MessageTextLayout layout;
    layout.setStyle(markupStyle());
    const QString text =
        QStringLiteral("x").repeated(80) + QStringLiteral(" https://example.org/end");
    layout.setContent(text, {{0, int(text.size()), FormatStyle::code}}, {});
    const QSizeF size = layout.measure(300);
    EXPECT_EQ(layout.lineCount(300), 1);
    const qreal y = size.height() / 2;

    const MarkupHit inBox = layout.hitTest(QPointF(150, y));
    // Fatal, unlike the other checks, because the index is passed to scrollCode below.
    ASSERT_GE(inBox.codeBlock, 0);
    // The link starts after 81 characters, beyond the right edge of the box, and clipped text must
    // not take taps.
    EXPECT_FALSE(kindsAlongFirstLine(layout, 300, y).contains(Kind::link));
    EXPECT_FALSE(layout.scrollCode(inBox.codeBlock, -10)) << "already at the start";

    // Far more than the line's width: the scroll is held at the end, and the result is true
    // because the box did move.
    EXPECT_TRUE(layout.scrollCode(inBox.codeBlock, 1e4));
    EXPECT_FALSE(layout.scrollCode(inBox.codeBlock, 1)) << "stops at the end of the line";
    EXPECT_TRUE(kindsAlongFirstLine(layout, 300, y).contains(Kind::link));
    // A new width must keep the scroll and the box's index: scrolling back returns true only if
    // the box is still away from its start.
    layout.measure(400);
    EXPECT_TRUE(layout.scrollCode(inBox.codeBlock, -1e4));
    EXPECT_FALSE(kindsAlongFirstLine(layout, 400, y).contains(Kind::link));
}
