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

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;

namespace {

constexpr int kCell = 56;
const QList<AppGlyph> kGlyphs = {AppGlyph::chats,  AppGlyph::map,  AppGlyph::tracks,
                                 AppGlyph::person, AppGlyph::info, AppGlyph::settings};

class GlyphRow : public QWidget
{
public:
    GlyphRow(int size, bool filled)
        : m_size(size)
        , m_filled(filled)
    {
        setFixedSize(kCell * int(kGlyphs.size()), kCell);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette colours = AppPalette::of(palette());
        QPainter painter(this);
        for (int i = 0; i < kGlyphs.size(); ++i) {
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

QByteArray portrait()
{
    QImage image(160, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 200);
    sky.setColorAt(0, QColor(0x7F, 0xB3, 0xE8));
    sky.setColorAt(1, QColor(0x2F, 0x5D, 0x9E));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xF1, 0xC2, 0x9B));
    painter.drawEllipse(QPointF(80, 86), 34, 40);
    painter.setBrush(QColor(0x3B, 0x2A, 0x22));
    painter.drawChord(QRectF(44, 40, 72, 60), 0, 180 * 16);
    painter.setBrush(QColor(0xE0, 0x5A, 0x47));
    painter.drawEllipse(QPointF(80, 210), 70, 64);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("font-size: 11px;"));
    return label;
}

} // namespace

TEST(GlyphSheetTest, GlyphsAndAvatarsInEveryThemeAndScale)
{
    QTemporaryDir folder;
    FakeAvatarServer server;
    const QString photo = QStringLiteral("https://backend.test/users/u-9/avatar");
    server.bodies[photo] = portrait();
    auto cache = avatarCacheIn(folder, server);
    const QPalette previous = QApplication::palette();

    for (ThemeFamily family : {ThemeFamily::standard, ThemeFamily::nord}) {
        for (bool dark : {false, true}) {
            const AppPalette colours = AppPalette::variant(family, dark);
            QApplication::setPalette(colours.toQPalette());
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
            QCoreApplication::processEvents();

            for (qreal scale : {1.0, 2.0}) {
                // The first paint at a scale asks for the photo at that scale's pixels.
                saveScreenshot(&sheet, QStringLiteral("glyph_sheet_warm"), scale);
                const int pixels = int(44 * scale);
                ASSERT_TRUE(waitUntil([&] {
                    return !cache->cachedImage(photo, pixels).isNull() &&
                           !cache->cachedImage(photo, int(80 * scale)).isNull();
                }));
                const QString name = QStringLiteral("glyph_sheet_%1_%2_x%3")
                                         .arg(memberName(family), dark ? QStringLiteral("dark")
                                                                       : QStringLiteral("light"))
                                         .arg(int(scale));
                const QImage shot(saveScreenshot(&sheet, name, scale));
                // The photo avatar shows the photo, the others their colour.
                const QPoint photoAt = avatars.last()->geometry().center() * scale;
                EXPECT_NE(shot.pixelColor(photoAt), avatarColorFor(QStringLiteral("u-9")));
            }
        }
    }
    QApplication::setPalette(previous);
}
