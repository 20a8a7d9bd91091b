// A sheet of the application's glyphs and avatars in every theme at scale 1 and 2, saved among
// the test artefacts for a person to look at.

#include "app/testing/run_task.h"
#include "app/testing/screenshot.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/app_glyph_painter.h"
#include "app/ui/widgets/avatar/avatar_look.h"
#include "app/ui/widgets/avatar/avatar_test_support.h"
#include "app/ui/widgets/avatar/editable_avatar.h"
#include "app/ui/widgets/avatar/person_avatar.h"
#include "app/ui/widgets/media/image_viewer_frame.h"
#include "app/ui/widgets/media/image_viewer_thumbnail_strip.h"
#include "app/ui/widgets/media/photo_preview_box.h"
#include "app/ui/widgets/painters/avatar_crop_painter.h"
#include "app/ui/widgets/painters/compass_dial_painter.h"
#include "app/ui/widgets/painters/dotted_underline_painter.h"
#include "app/ui/widgets/painters/painter_colours.h"
#include "app/ui/widgets/painters/range_strip_painter.h"
#include "app/ui/widgets/painters/scan_overlay_painter.h"
#include "app/ui/widgets/painters/track_thumbnail_painter.h"
#include "app/ui/widgets/painters/value_chart_painter.h"

#include <QApplication>
#include <QBuffer>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace kiveta;
using namespace kiveta::testing;

namespace {

// The side of a glyph's square cell. The largest glyph drawn here, 48, leaves (56 - 48) / 2 = 4
// free on each side.
constexpr int kCell = 56;
const QList<AppGlyph> kGlyphs = {AppGlyph::chats,  AppGlyph::map,  AppGlyph::tracks,
                                 AppGlyph::person, AppGlyph::info, AppGlyph::settings};

// One row of the sheet with the whole glyph list at one size, either filled in the primary colour
// or outlined in the text colour. It calls the glyph painter directly, so no button or icon class
// comes between the painter and the picture.
class GlyphRow : public QWidget
{
public:
    GlyphRow(int size, bool filled)
        : m_size(size)
        , m_filled(filled)
    {
        // The width follows from the list: six glyphs make 6 * 56 = 336. A glyph added to the list
        // widens the row by itself.
        setFixedSize(kCell * int(kGlyphs.size()), kCell);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette colours = AppPalette::of(palette());
        QPainter painter(this);
        for (int i = 0; i < kGlyphs.size(); ++i) {
            // Centres the glyph in its cell. At size 24 the margin is 16, so the second glyph
            // starts at 56 + 16 = 72.
            const QRectF box(i * kCell + (kCell - m_size) / 2.0, (kCell - m_size) / 2.0, m_size,
                             m_size);
            AppGlyphPainter{kGlyphs[i], m_filled, m_filled ? colours.primary : colours.text}.paint(
                painter, box);
        }
    }

private:
    int m_size;
    bool m_filled;
};

// Every painter once, each in a card of its own.
class PainterSheet : public QWidget
{
public:
    // The sample track and profile are computed once here, so that repeated paints at different
    // scales draw the same data.
    explicit PainterSheet(QImage photo)
        : m_photo(std::move(photo))
    {
        QList<GeoPoint> walk;
        auto profile = std::make_shared<QList<QPointF>>();
        // The loop gives 61 points. The profile's x runs from 0 to 6000 in steps of 100, which has
        // to agree with the total of 6000 given to the range strip below.
        for (int i = 0; i <= 60; ++i) {
            // The divisor is a double on purpose; between integers t would stay 0 until the last
            // point.
            const double t = i / 60.0;
            walk.append({55.70 + 0.03 * t + 0.004 * std::sin(t * 9),
                         37.55 + 0.05 * std::sin(t * 3.2) + 0.01 * t});
            // The two waves add up to at most 65, so the values stay between 75 and 205.
            profile->append(QPointF(i * 100, 140 + 40 * std::sin(t * 5) + 25 * std::sin(t * 13)));
        }
        m_track = std::make_shared<const QList<GeoPoint>>(walk);
        m_profile = profile;
        // The cards reach 330 + 390 = 720 across and 226 + 104 = 330 down; with 20 on both sides
        // that makes 760 by 370. A card placed further out needs a larger size here.
        setFixedSize(760, 370);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette colours = AppPalette::of(palette());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Everything sits 20 in from the sheet's edge.
        const auto reset = [&] {
            // Each card moves the origin to its own corner and the content often moves it again.
            // Going back to a known origin after a card keeps these shifts from adding up.
            painter.resetTransform();
            painter.translate(20, 20);
        };
        reset();
        // Draws the card's frame and leaves the origin at its top left corner, so the content that
        // follows uses coordinates within the card. The caller has to call reset before the next
        // card.
        const auto card = [&](const QRectF &box) {
            painter.setPen(QPen(colours.outline, 1));
            painter.setBrush(colours.surface);
            painter.drawRoundedRect(box, 12, 12);
            painter.translate(box.topLeft());
        };
        QFont label = font();
        label.setPixelSize(11);

        card(QRectF(0, 0, 150, 150));
        // A margin of 5 on both sides leaves 150 - 10 = 140 for the dial.
        painter.translate(5, 5);
        CompassDialPainter{colours.secondaryText, kAccentRed, label}.paint(painter, {140, 140});
        reset();

        card(QRectF(160, 0, 160, 150));
        TrackThumbnailPainter{m_track, colours.primary}.paint(painter, {160, 150});
        reset();

        card(QRectF(330, 0, 390, 150));
        // The margin of 12 explains the size passed below: 390 - 24 = 366 by 150 - 24 = 126.
        painter.translate(12, 12);
        // The fill is the line colour at an alpha of 40 out of 255, so the grid can show through
        // it. The x values are divided by 1000 for their labels, which makes the marker's 4300
        // read "4.3 км".
        ValueChartPainter{
            .points = m_profile,
            .lineColour = colours.primary,
            .fillColour =
                QColor(colours.primary.red(), colours.primary.green(), colours.primary.blue(), 40),
            .yLabel = [](double v) { return QStringLiteral("%1 м").arg(qRound(v)); },
            .xLabel = [](double v) { return QStringLiteral("%1 км").arg(v / 1000, 0, 'f', 1); },
            .labelStyle = ChartTextStyle{label, colours.secondaryText},
            .gridColour = colours.outline,
            .markerX = 4300}
            .paint(painter, {366, 126});
        reset();

        card(QRectF(330, 160, 390, 56));
        painter.translate(12, 8);
        // The window covers 1500 to 3500 of 6000, so the strip has parts outside it on both sides
        // to show in the picture.
        RangeStripPainter{.points = m_profile,
                          .total = 6000,
                          .windowStart = 1500,
                          .windowLength = 2000,
                          .inset = 0,
                          .lineColour = colours.text,
                          .windowColour = colours.primary,
                          .backgroundColour = colours.container}
            .paint(painter, {366, 40});
        reset();

        card(QRectF(330, 226, 390, 104));
        painter.setPen(colours.text);
        QFont name = font();
        name.setPixelSize(14);
        name.setWeight(QFont::DemiBold);
        painter.setFont(name);
        const QString sender = QStringLiteral("Маша Петрова");
        painter.drawText(QPointF(16, 30), sender);
        // drawText places the baseline at y 30, so the underline starts 6 below it. Its width is
        // measured with the font the name was drawn in; another font would make it too short or
        // too long.
        painter.translate(16, 36);
        DottedUnderlinePainter{colours.primary}.paint(
            painter, {QFontMetricsF(name).horizontalAdvance(sender), 2});
        reset();

        // This area is shared by two painters: the left 160 show the scan overlay and the right
        // 160 the avatar crop.
        const QRectF camera(0, 160, 320, 170);
        // reset restores the transformation but not the clip, so the clip set below has to be
        // undone by the matching restore.
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(camera, 12, 12);
        painter.setClipPath(clip);
        // A dark gradient gives the overlays something to be seen against, as they are meant to
        // lie on a picture.
        QLinearGradient scene(camera.topLeft(), camera.bottomRight());
        scene.setColorAt(0, QColor(0x55, 0x6B, 0x5A));
        scene.setColorAt(1, QColor(0x2D, 0x34, 0x3B));
        painter.fillRect(camera, scene);
        painter.translate(camera.topLeft());
        // The square of 120 is centred in the half: 20 + 120 + 20 = 160 and 25 + 120 + 25 = 170.
        ScanOverlayPainter{QRectF(20, 25, 120, 120), ScanState::waiting, 0.5, Qt::white,
                           colours.error}
            .paint(painter, {160, 170});
        painter.translate(160, 0);
        // The adjustment takes 10 off the top and the bottom, which turns 110 by 130 into a square
        // of 110 at (25, 30), again centred in 160 by 170.
        AvatarCropPainter{m_photo,
                          {m_photo.size(), QRectF(25, 20, 110, 130).adjusted(0, 10, 0, -10),
                           QPointF(-5, -30), 1.5}}
            .paint(painter, {160, 170});
        painter.restore();
    }

private:
    QImage m_photo;
    GeoPoints m_track;
    ChartPoints m_profile;
};

// One page of the viewer: the picture fitted in the middle.
class FittedPicture : public QWidget
{
public:
    explicit FittedPicture(QImage picture)
        : m_picture(std::move(picture))
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Keeps the proportions within the widget: a picture of 160 by 200 in an area of 480 by
        // 360 is limited by the height and becomes 288 by 360.
        QSizeF fitted = m_picture.size().toSizeF().scaled(size().toSizeF(), Qt::KeepAspectRatio);
        QRectF box(QPointF(0, 0), fitted);
        box.moveCenter(QRectF(rect()).center());
        painter.drawImage(box, m_picture);
    }

private:
    QImage m_picture;
};

// A message's photo beside the image viewer framed with its thumbnail strip.
QWidget *mediaSheet(const QImage &photo)
{
    // The sheet has no parent, so it belongs to the caller; the preview, as its child, is
    // destroyed with it.
    auto *sheet = new QWidget;
    sheet->setAutoFillBackground(true);
    sheet->setFixedSize(760, 400);
    auto *preview = new PhotoPreviewBox(sheet);
    preview->setImage(photo);
    preview->setPreviewWidth(220);
    preview->move(20, 20);
    auto *viewer = new ImageViewerFrame(new FittedPicture(photo), sheet);
    viewer->setGeometry(260, 20, 480, 360);
    viewer->setFramed(true);
    // The inset equals the height the strip is given below, which keeps that band of the viewer
    // free for it.
    viewer->setBottomInset(ImageViewerThumbnailStrip::bandHeight());
    auto *strip = new ImageViewerThumbnailStrip(viewer);
    QList<QImage> pictures;
    // The hues 0, 60, 120, 180 and 240 give five pictures that can be told apart, and index 2
    // selects the middle one.
    for (int hue = 0; hue < 300; hue += 60) {
        // copy() makes separate pixels for each thumbnail, so the tints do not pile up on one
        // picture. An alpha of 90 lets the portrait show through.
        QImage picture = photo.copy();
        QPainter tint(&picture);
        tint.fillRect(picture.rect(), QColor::fromHsv(hue, 160, 200, 90));
        pictures.append(picture);
    }
    strip->setPictures(pictures);
    strip->setCurrentIndex(2);
    // The strip is a child of the viewer, so its place is given in the viewer's 480 by 360 and not
    // in the sheet's coordinates.
    strip->setGeometry(0, 360 - ImageViewerThumbnailStrip::bandHeight(), 480,
                       ImageViewerThumbnailStrip::bandHeight());
    return sheet;
}

// Draws a simple face and returns it as JPEG data, which the fake server can hand out like a
// stored photo. The picture is taller than wide, so wrong proportions would be noticed on the
// sheets.
QByteArray portrait()
{
    QImage image(160, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 200);
    sky.setColorAt(0, QColor(0x7F, 0xB3, 0xE8));
    sky.setColorAt(1, QColor(0x2F, 0x5D, 0x9E));
    // A new QImage holds undefined pixels; this fill covers the whole of it before anything else
    // is drawn.
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xF1, 0xC2, 0x9B));
    painter.drawEllipse(QPointF(80, 86), 34, 40);
    painter.setBrush(QColor(0x3B, 0x2A, 0x22));
    // An angle span of 180 * 16 sixteenths is half a turn from three o'clock, which leaves the
    // upper half of the ellipse as hair.
    painter.drawChord(QRectF(44, 40, 72, 60), 0, 180 * 16);
    painter.setBrush(QColor(0xE0, 0x5A, 0x47));
    // The centre lies below the picture's height of 200, so just the top of the ellipse, from 210
    // - 64 = 146 down, is visible as shoulders.
    painter.drawEllipse(QPointF(80, 210), 70, 64);
    // Painting has to be finished before the image is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// The label is created without a parent; adding it to the sheet's layout gives it one.
QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("font-size: 11px;"));
    return label;
}

} // namespace

TEST(GlyphSheetTest, GlyphsAndAvatarsInEveryThemeAndScale)
{
    // The folder and the server are declared before the cache that is built on them, so they are
    // destroyed after it.
    QTemporaryDir folder;
    FakeAvatarServer server;
    const QString photo = QStringLiteral("https://backend.test/users/u-9/avatar");
    server.bodies[photo] = portrait();
    auto cache = avatarCacheIn(folder, server);
    // The palette belongs to the whole application, so it is kept here and put back at the end for
    // the tests that run afterwards.
    const QPalette previous = QApplication::palette();

    for (ThemeFamily family : {ThemeFamily::standard, ThemeFamily::nord}) {
        for (bool dark : {false, true}) {
            const AppPalette colours = AppPalette::variant(family, dark);
            QApplication::setPalette(colours.toQPalette());
            // A new sheet per theme, built after the palette is set, starts in the right colours.
            // It takes its child widgets with it at the end of the round, while the cache lives on
            // for the next one.
            QWidget sheet;
            sheet.setAutoFillBackground(true);
            auto *layout = new QVBoxLayout(&sheet);
            layout->setContentsMargins(24, 24, 24, 24);
            layout->setSpacing(8);
            layout->addWidget(caption(QStringLiteral("Значки 24 и 48, контур и заливка")));
            for (int size : {24, 48}) {
                for (bool filled : {false, true})
                    layout->addWidget(new GlyphRow(size, filled));
            }
            layout->addWidget(caption(QStringLiteral("Аватары")));
            auto *people = new QHBoxLayout;
            people->setSpacing(12);
            // The names cover Cyrillic, a lower-case "ё", an accented letter, an emoji and no name
            // at all, and one seed is that of a chat. The person with the photo has to stay last,
            // because the check at the end takes avatars.last().
            const struct
            {
                QString seed;
                QString name;
                QString address;
            } persons[] = {
                {QStringLiteral("u-1"), QStringLiteral("Маша Петрова"), {}},
                {QStringLiteral("u-2"), QStringLiteral("ёжик"), {}},
                {QStringLiteral("u-3"), QStringLiteral("Élodie"), {}},
                {QStringLiteral("u-4"), QStringLiteral("😀 Смайл"), {}},
                {QStringLiteral("u-5"), QString(), {}},
                {QStringLiteral("chat:7"), QStringLiteral("Походы"), {}},
                {QStringLiteral("u-9"), QStringLiteral("Ира"), photo},
            };
            QList<PersonAvatar *> avatars;
            for (const auto &p : persons) {
                auto *avatar = new PersonAvatar(cache.get(), 22, false);
                avatar->setPerson(p.seed, p.name, p.address);
                people->addWidget(avatar);
                avatars.append(avatar);
            }
            // Three states side by side: ready without a photo, ready with the photo, and busy.
            auto *idle = new EditableAvatar(cache.get(), QStringLiteral("Сменить фото"));
            idle->setPerson(QStringLiteral("u-1"), QStringLiteral("Маша"), QString());
            idle->setActionEnabled(true);
            auto *withPhoto = new EditableAvatar(cache.get(), QStringLiteral("Сменить фото"));
            withPhoto->setPerson(QStringLiteral("u-9"), QStringLiteral("Ира"), photo);
            withPhoto->setActionEnabled(true);
            auto *busy = new EditableAvatar(cache.get(), QStringLiteral("Сменить фото"));
            busy->setPerson(QStringLiteral("u-3"), QStringLiteral("Élodie"), QString());
            busy->setBusy(true);
            for (QWidget *editable :
                 {static_cast<QWidget *>(idle), static_cast<QWidget *>(withPhoto),
                  static_cast<QWidget *>(busy)})
                people->addWidget(editable);
            people->addStretch();
            layout->addLayout(people);
            layout->addStretch();
            sheet.resize(560, 380);
            sheet.show();
            // Lets the pending show and layout events run, so that the widgets have their final
            // places before the first picture.
            QCoreApplication::processEvents();

            for (qreal scale : {1.0, 2.0}) {
                // The first paint at a scale asks for the photo at that scale's pixels.
                saveScreenshot(&sheet, QStringLiteral("glyph_sheet_warm"), scale);
                const int pixels = int(44 * scale);
                // The pictures arrive later than the paint that asks for them, so the real
                // screenshot waits for both sizes. 44 is twice the avatar radius of 22; at scale 2
                // the sizes are 88 and 160. Without them the check below would say nothing, so the
                // test stops here on a timeout.
                ASSERT_TRUE(waitUntil([&] {
                    return !cache->cachedImage(photo, pixels).isNull() &&
                           !cache->cachedImage(photo, int(80 * scale)).isNull();
                }));
                const QString name = QStringLiteral("glyph_sheet_%1_%2_x%3")
                                         .arg(memberName(family), dark ? QStringLiteral("dark")
                                                                       : QStringLiteral("light"))
                                         .arg(int(scale));
                const QImage shot(saveScreenshot(&sheet, name, scale));
                PainterSheet painters(QImage::fromData(server.bodies[photo]));
                painters.setAutoFillBackground(true);
                painters.setContentsMargins(0, 0, 0, 0);
                // replace changes the string it is called on, so it works on a copy and the name
                // stays intact for the media sheet.
                saveScreenshot(
                    &painters,
                    QString(name).replace(QStringLiteral("glyph"), QStringLiteral("painter")),
                    scale);
                // The sheet comes without a parent, so the pointer frees it at the end of each
                // scale.
                std::unique_ptr<QWidget> media(mediaSheet(QImage::fromData(server.bodies[photo])));
                media->show();
                QCoreApplication::processEvents();
                saveScreenshot(
                    media.get(),
                    QString(name).replace(QStringLiteral("glyph"), QStringLiteral("media")), scale);
                // The photo avatar shows the photo, the others their colour.
                const QPoint photoAt = avatars.last()->geometry().center() * scale;
                // The avatar is a direct child of the sheet, so its centre is in sheet
                // coordinates, and times the scale it is the pixel in the saved picture. The plain
                // avatar colour there would mean that the photo was not painted.
                EXPECT_NE(shot.pixelColor(photoAt), avatarColorFor(QStringLiteral("u-9")));
            }
        }
    }
    QApplication::setPalette(previous);
}
