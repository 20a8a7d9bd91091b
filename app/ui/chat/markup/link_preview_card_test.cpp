/*
 * Checks the card's geometry, text cutting and accessible text through its public methods, with
 * pictures encoded in memory. Each case sets a preview, measures, and only then reads rectangles
 * or line counts, because those describe the last measure. The last part paints both forms into
 * image files for viewing and asserts nothing about their pixels.
 */
#include "app/ui/chat/markup/link_preview_card.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace kiveta;

namespace {

LinkCardStyle cardStyle()
{
    // Pixel sizes keep the text independent of the screen's dots per inch.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    QFont small = font;
    small.setPixelSize(12);
    return LinkCardStyle{
        small, font, small, QColor(20, 20, 20), QColor(90, 90, 90), QColor(59, 95, 138)};
}

// Returns real PNG bytes, so the card's own decoding runs in the tests.
QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save writes to the buffer only when it is open, and the buffer fills the byte array
    // it points to.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

const QString kLong =
    QStringLiteral("очень длинный текст, который никак не помещается в одну строку ").repeated(6);

} // namespace

TEST(LinkPreviewCardTest, TheLargePictureIsSixteenByNineAndTheCompactFormAThumbnail)
{
    LinkPreviewCard card;
    card.setStyle(cardStyle());
    // Pictures are cached by address, so previews with different pictures need different addresses
    // here.
    const LinkPreview onlyImage{
        QUrl(QStringLiteral("https://a.example/1")), {}, {}, {}, png(QSize(64, 48))};

    card.setPreview(onlyImage, false);
    // With no texts the height is the picture's alone: a gap of 6, then 300 - 3 - 8 = 289 wide
    // times 0.5625.
    EXPECT_DOUBLE_EQ(card.measure(300), 6 + 289 * 0.5625);
    EXPECT_EQ(card.imageRect(), QRectF(11, 6, 289, 162.5625));

    card.setPreview(onlyImage, true);
    EXPECT_DOUBLE_EQ(card.measure(300), 40);
    EXPECT_EQ(card.imageRect(), QRectF(11, 0, 40, 40));

    const LinkPreview broken{QUrl(QStringLiteral("https://a.example/2")),
                             QStringLiteral("Сайт"),
                             QStringLiteral("Заголовок"),
                             {},
                             QByteArray("not a picture")};
    for (const bool compact : {false, true}) {
        card.setPreview(broken, compact);
        const qreal height = card.measure(300);
        EXPECT_TRUE(card.imageRect().isNull()) << "an undecodable picture takes no space";
        EXPECT_EQ(card.columnRect().left(), 11);
        // Neither a picture nor a thumbnail's minimum height may add to the texts.
        EXPECT_DOUBLE_EQ(height, card.columnRect().height());
    }
}

TEST(LinkPreviewCardTest, LongTextsAreCutWithAnEllipsisAndTheCompactFormDropsTheDescription)
{
    LinkPreviewCard card;
    card.setStyle(cardStyle());
    const LinkPreview preview{QUrl(QStringLiteral("https://a.example/3")), QStringLiteral("Сайт"),
                              kLong, kLong, std::nullopt};

    card.setPreview(preview, false);
    const qreal full = card.measure(260);
    EXPECT_EQ(card.title().lineCount(), 2);
    EXPECT_TRUE(card.title().isElided());
    EXPECT_EQ(card.description().lineCount(), 3);
    EXPECT_TRUE(card.description().isElided());

    card.setPreview(preview, true);
    EXPECT_LT(card.measure(260), full);
    EXPECT_EQ(card.description().lineCount(), 0);
    EXPECT_EQ(card.accessibleText(), QStringLiteral("Сайт. ") + kLong);

    // Reusing the address is fine: the preview before had no picture, so nothing was cached under
    // it.
    const LinkPreview shortTitle{
        preview.url, {}, QStringLiteral("Коротко"), {}, png(QSize(300, 100))};
    card.setPreview(shortTitle, true);
    card.measure(260);
    EXPECT_EQ(card.title().lineCount(), 1);
    EXPECT_FALSE(card.title().isElided());
    EXPECT_EQ(card.columnRect().top(), (40 - card.columnRect().height()) / 2)
        << "a text lower than the thumbnail is centred beside it";

    const QString folder = qEnvironmentVariable("KIVETA_ARTIFACTS_DIR", QDir::tempPath());
    QDir().mkpath(folder);
    for (const bool compact : {false, true}) {
        card.setPreview(LinkPreview{QUrl(QStringLiteral("https://a.example/4")),
                                    QStringLiteral("Сайт"), kLong, kLong, png(QSize(320, 200))},
                        compact);
        const qreal height = card.measure(260);
        // Twice the logical size together with a pixel ratio of 2 exercises the scaling to device
        // pixels. The height is rounded up so the last row is not cut.
        QImage image(QSize(260, int(std::ceil(height))) * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        QPainter painter(&image);
        card.paint(painter, QPointF(0, 0));
        // The painter must let go of the image before it is saved.
        painter.end();
        image.save(QDir(folder).filePath(compact ? QStringLiteral("link_card_compact.png")
                                                 : QStringLiteral("link_card.png")));
    }
}
