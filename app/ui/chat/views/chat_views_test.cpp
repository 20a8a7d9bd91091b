/*
 * Drives the chat views through mouse clicks, key presses and their accessible interfaces, then
 * checks callbacks, geometry, texts and pixels. Helpers at the top build a photo, make an
 * attachment in a chosen upload state and render a widget into an image. The tests after them
 * count callback runs in local integers captured by reference, so a view must not outlive its
 * test. Presses made through the accessible interface are awaited, while synthetic clicks and keys
 * are checked at once. The final test switches the application palette, which all widgets share,
 * and puts it back when done.
 */
#include "app/testing/accessible_tree.h"
#include "app/testing/run_task.h"
#include "app/testing/screenshot.h"
#include "app/ui/chat/bubble/bubble_theme.h"
#include "app/ui/chat/views/add_photos_tile.h"
#include "app/ui/chat/views/attachment_menu_item.h"
#include "app/ui/chat/views/feed_note_line.h"
#include "app/ui/chat/views/new_messages_divider.h"
#include "app/ui/chat/views/pending_photo_tile.h"
#include "app/ui/chat/views/pinned_bar.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/icon_button.h"
#include "app/ui/widgets/line_icon.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::findAccessible;
using kiveta::testing::pressAccessible;
using kiveta::testing::waitUntil;

namespace {

// Returns a real PNG, so a preview goes through the same decoding as a received one. The gradient
// runs from top to bottom and covers the whole image.
QByteArray photoBytes(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x7FB2E5));
    sky.setColorAt(1, QColor(0x3E7D4F));
    painter.fillRect(image.rect(), sky);
    // The painter has to let go of the image before it is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The flags are independent. With neither uploaded nor failed set, the attachment counts as still
// uploading, which is why the tests expect a ring for attachment(false, false, false).
PendingAttachment attachment(bool withPreview, bool uploaded, bool failed)
{
    PendingAttachment a;
    a.file = QStringLiteral("prepared/photo.jpg");
    a.name = QStringLiteral("photo.jpg");
    // Wider than tall and larger than the tile needs, so that reducing by the shorter side can be
    // told apart from reducing by the width.
    if (withPreview)
        a.preview = photoBytes(QSize(800, 400));
    if (uploaded)
        a.uploaded = AttachmentRecord{};
    a.failed = failed;
    return a;
}

// Paints the widget and its children into an image of the widget's own size, so pixel coordinates
// equal widget coordinates.
QImage rendered(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Together with DrawChildren, which leaves out the window
    // background, this keeps unpainted places transparent.
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The divider as the message list paints it, in a slot of its own on the sheet.
class DividerSlot : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The divider is a static painter with no widget of its own, so the slot supplies the
        // rectangle, the font and the accent. The palette is read at paint time and therefore
        // matches the current theme.
        NewMessagesDivider::paint(painter, rect(), font(), AppPalette::of(palette()).primary);
    }
};

} // namespace

// One bar is given three contents in turn: with an unpin action, without one, and with a text too
// long for the line. Reusing the bar also proves that setContent takes away what the previous
// content needed.
TEST(PinnedBarTest, TapAndUnpinRunTheirOwnActionsAndWithoutUnpinTheLineRunsToTheGap)
{
    QWidget window;
    window.resize(420, 80);
    auto *bar = new PinnedBar(&window);
    bar->setGeometry(0, 0, 420, bar->sizeHint().height());
    int taps = 0;
    int unpins = 0;
    bar->setContent({.preview = QStringLiteral("Встречаемся у входа в парк"),
                     .author = QStringLiteral("Вы"),
                     .tap = [&] { ++taps; },
                     .unpin = [&] { ++unpins; }});
    window.show();

    // The bar is found by its fixed name; the author and the preview are its description, joined
    // as "author: preview".
    QAccessibleInterface *face =
        findAccessible(&window, QAccessible::Button, QStringLiteral("Закреплённое сообщение"));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Description),
              QStringLiteral("Вы: Встречаемся у входа в парк"));
    pressAccessible(face);
    // The press may finish through the event loop, so the count is awaited instead of being read
    // right after the call.
    ASSERT_TRUE(waitUntil([&] { return taps == 1; }));
    pressAccessible(findAccessible(&window, QAccessible::Button, QStringLiteral("Открепить")));
    ASSERT_TRUE(waitUntil([&] { return unpins == 1; }));
    EXPECT_EQ(taps, 1) << "the cross does not open the pinned message";
    // The margin above the strip is not part of it.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(200, 2));
    // Same x as the click before, but inside the strip. Only this one of the two counts, which
    // takes taps from 1 to 2.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(200, 26));
    EXPECT_EQ(taps, 2);

    // Has to be read before the next setContent, which removes the button and lets the text grow
    // to the right.
    const qreal besideButton = bar->textRect().right();
    bar->setContent({.preview = QStringLiteral("Встречаемся у входа в парк"),
                     .author = QStringLiteral("Маша"),
                     .tap = [&] { ++taps; },
                     .unpin = {}});
    EXPECT_EQ(bar->unpinButton(), nullptr);
    EXPECT_EQ(findAccessible(&window, QAccessible::Button, QStringLiteral("Открепить")), nullptr);
    // Without the button the text ends at 420 - 8 - 12 = 400, which is further right than beside
    // the button.
    EXPECT_EQ(bar->textRect().right(), 420 - 8 - 12);
    EXPECT_GT(bar->textRect().right(), besideButton);
    EXPECT_FALSE(bar->textElided());
    // 24 characters repeated ten times make 240, far more than a bar 420 wide can show on one
    // line.
    bar->setContent({.preview = QString(QStringLiteral("очень длинное сообщение ")).repeated(10),
                     .author = QStringLiteral("Маша"),
                     .tap = {},
                     .unpin = {}});
    EXPECT_TRUE(bar->textElided()) << "the preview stays on one line";
}

// Checks each state twice: by what the tile reports (ring, role, name, description) and by the
// colour of one rendered pixel, which shows the layers that were really painted.
TEST(PendingPhotoTileTest, EachUploadStateShowsItsLayers)
{
    const BubbleTheme theme =
        BubbleTheme::from(AppPalette::of(QApplication::palette()), QApplication::font());
    struct Case
    {
        const char *name;
        PendingAttachment attachment;
        bool ring;
        QString description;
    };
    const Case cases[] = {
        {"uploading without a preview", attachment(false, false, false), true,
         QStringLiteral("Загружается")},
        {"failed", attachment(false, false, true), false, QStringLiteral("Не загрузилось")},
        {"uploaded with a preview", attachment(true, true, false), false, QString()},
        {"uploaded with a preview that does not decode",
         [] {
             // The preview is present but is no image. This differs from having no preview: the
             // bytes reach the decoder, which yields a null image.
             PendingAttachment a = attachment(false, true, false);
             a.preview = QByteArray("not an image");
             return a;
         }(),
         false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PendingPhotoTile tile;
        tile.resize(tile.sizeHint());
        // An empty remove callback is allowed; the tile checks it before calling.
        tile.setAttachment(c.attachment, {});
        tile.show();
        EXPECT_EQ(tile.ringShown(), c.ring);
        const QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&tile);
        EXPECT_EQ(face->role(), QAccessible::Graphic);
        EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("photo.jpg"));
        EXPECT_EQ(face->text(QAccessible::Description), c.description);
        // A spot left of the middle: no ring, icon or cross covers it.
        const QColor spot = rendered(tile).pixelColor(12, 40);
        // The order of the branches matters. The failed and the uploading case have no preview and
        // are taken first, so only the two uploaded cases reach the dereference of preview below,
        // and both have set it.
        if (c.attachment.failed) {
            // The error colour is laid over the placeholder with an opacity of its own, so the red
            // channel is compared with a tolerance instead of exactly.
            EXPECT_LT(std::abs(spot.red() - theme.error.fill.red()), 16);
        } else if (c.ring) {
            EXPECT_LT(spot.lightness(), theme.muted.fill.lightness())
                << "the veil dims the placeholder";
        } else if (c.attachment.preview->startsWith("not")) {
            EXPECT_TRUE(tile.preview().isNull());
            EXPECT_LT(std::abs(spot.lightness() - theme.muted.fill.lightness()), 8)
                << "the placeholder stands in for it";
        } else {
            // The photo is 800 by 400. Its shorter side goes from 400 to 192, a factor of 0.48,
            // and 800 * 0.48 = 384.
            EXPECT_EQ(tile.preview().size(), QSize(384, 192))
                << "decoded with its shorter side at the reduced size";
        }
    }
}

// Clicks the photo, the corner of the cross's square box and its centre in turn, then presses the
// cross through its accessible interface. Only the last two may count.
TEST(PendingPhotoTileTest, OnlyTheRoundCrossRemovesTheAttachment)
{
    PendingPhotoTile tile;
    tile.resize(tile.sizeHint());
    int removals = 0;
    // Neither uploaded nor failed: an attachment can be removed while its upload is still running.
    tile.setAttachment(attachment(true, false, false), [&] { ++removals; });
    tile.show();
    QAbstractButton *cross = tile.removeButton();
    EXPECT_EQ(cross->toolTip(), QStringLiteral("Убрать вложение"));
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(32, 40));
    // The top right pixel of the button's box. It lies inside the widget but further from the
    // centre than half the width, so hitButton has to refuse it.
    const QPoint corner = cross->mapTo(&tile, QPoint(cross->width() - 1, 0));
    QTest::mouseClick(cross, Qt::LeftButton, {}, cross->mapFrom(&tile, corner));
    EXPECT_EQ(removals, 0) << "neither the photo nor the square corner around the circle";
    QTest::mouseClick(cross, Qt::LeftButton, {}, cross->rect().center());
    EXPECT_EQ(removals, 1);
    pressAccessible(QAccessible::queryAccessibleInterface(cross));
    ASSERT_TRUE(waitUntil([&] { return removals == 2; }));
}

// The number on the tile does not depend on the action, but the enabled state does: without an
// action the tile still shows "+1" and is disabled.
TEST(AddPhotosTileTest, ShowsTheFreePlacesAndRunsItsActionOnlyWhenGiven)
{
    struct Case
    {
        const char *name;
        bool withAction;
        int taps;
    };
    for (const Case &c : {Case{"with an action", true, 1}, Case{"without one", false, 0}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *tile = new AddPhotosTile(&window);
        tile->resize(tile->sizeHint());
        int taps = 0;
        // Three photos pending leave one place.
        tile->setContent(4 - 3, c.withAction ? std::function<void()>([&] { ++taps; })
                                             : std::function<void()>());
        window.show();
        EXPECT_EQ(tile->text(), QStringLiteral("+1"));
        QAccessibleInterface *face =
            findAccessible(&window, QAccessible::Button, QStringLiteral("Добавить ещё фото"));
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->state().disabled, !c.withAction);
        QTest::mouseClick(tile, Qt::LeftButton);
        tile->setFocus();
        QTest::keyClick(tile, Qt::Key_Return);
        // One click and one key press give 2 * 1 = 2 with an action and 2 * 0 = 0 without.
        EXPECT_EQ(taps, 2 * c.taps) << "a click and Enter";
    }
}

TEST(AttachmentMenuItemTest, BothFormsReadAsTheirLabelAndRunTheirAction)
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    int opened = 0;
    int copied = 0;
    // The large form is the default, so only the small item below has to name its form.
    auto *large = new AttachmentMenuItem(
        {.icon = [](QPainter &p, const QRectF &box,
                    const QColor &colour) { paintLineIcon(p, LineIcon::place, box, colour); },
         .label = QStringLiteral("Место"),
         .tap = [&] { ++opened; }});
    // A glyph and no icon painter: the other way to fill the picture above the label. Designated
    // initialisers have to keep the order in which the struct declares its fields.
    auto *small = new AttachmentMenuItem({.glyph = AppGlyph::tracks,
                                          .label = QStringLiteral("Копировать"),
                                          .tap = [&] { ++copied; },
                                          .large = false});
    layout->addWidget(large);
    layout->addWidget(small);
    window.show();
    EXPECT_GT(large->sizeHint().height(), small->sizeHint().height());
    pressAccessible(findAccessible(&window, QAccessible::Button, QStringLiteral("Место")));
    ASSERT_TRUE(waitUntil([&] { return opened == 1; }));
    small->setFocus();
    QTest::keyClick(small, Qt::Key_Return);
    EXPECT_EQ(copied, 1);
    // The key went to the focused item alone, so the other count stays where the accessible press
    // left it.
    EXPECT_EQ(opened, 1);
}

// The offline note is laid out at two widths: at 600 it fits on one line, at 160 it has to wrap.
// The loading note covers the ring.
TEST(FeedNoteLineTest, OnlyLoadingHasARingAndALongNoteWrapsWithinTheInsets)
{
    struct Case
    {
        FeedNote note;
        int width;
        bool ring;
        bool wraps;
    };
    const Case cases[] = {
        {FeedNote::loading, 400, true, false},
        {FeedNote::offline, 600, false, false},
        {FeedNote::offline, 160, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        FeedNoteLine line(c.note);
        // There is no layout here to ask for the height, so the test does what a layout would: fix
        // the width, then take the height that belongs to it.
        line.resize(c.width, line.heightForWidth(c.width));
        line.show();
        EXPECT_EQ(line.label()->text(), FeedNoteLine::textOf(c.note));
        EXPECT_EQ(line.ringShown(), c.ring);
        const QRect text = line.label()->geometry();
        EXPECT_GE(text.left(), 24);
        EXPECT_LE(text.right(), c.width - 24);
        const int oneLine = QFontMetrics(line.label()->font()).height();
        // One line gives a height of about 1.0 times the font height and two lines about 2.0, so
        // 1.5 separates them without depending on the exact font.
        EXPECT_EQ(text.height() > 1.5 * oneLine, c.wraps);
        // The taller of ring and text sets the row, with 16 above and below. A ring of 16 beside a
        // lower text would give 16 + 32 = 48.
        EXPECT_EQ(line.height(), std::max(c.ring ? 16 : 0, text.height()) + 2 * 16);
        // A short note sits in the middle.
        if (!c.wraps && !c.ring) {
            // Notes with a ring are left out because ring and text are centred together, which
            // moves the text to the right. The one pixel allows for halving an odd remainder.
            EXPECT_LE(std::abs(text.center().x() - c.width / 2), 1);
        }
    }
    EXPECT_EQ(FeedNoteLine::textOf(FeedNote::offline),
              QStringLiteral("Нет сети — новые сообщения не загружены"));
}

// Finds the two lines by scanning pixels for the accent colour, then compares their lengths and
// the gap between them.
TEST(NewMessagesDividerTest, TwoEqualLinesLeaveRoomForTheWords)
{
    const QColor accent(0x2F6FDB);
    const QFont font = QApplication::font();
    QImage image(401, NewMessagesDivider::height(font), QImage::Format_ARGB32_Premultiplied);
    // An opaque background keeps every line pixel equal to the accent, so the comparisons below
    // can be exact.
    image.fill(Qt::white);
    QPainter painter(&image);
    NewMessagesDivider::paint(painter, image.rect(), font, accent);
    painter.end();
    int y = 0;
    // Walks down the first column inside the inset until it meets the left line. The bound stops
    // the scan when no line was drawn, and the assertion then ends the test before a pixel outside
    // the image is read.
    while (y < image.height() && image.pixelColor(12, y) != accent)
        ++y;
    ASSERT_LT(y, image.height()) << "a line starts at the inset";
    EXPECT_NE(image.pixelColor(11, y), accent);
    int left = 12;
    // Ends on the first pixel after the left line, so left - 12 is the line's length.
    while (image.pixelColor(left, y) == accent)
        ++left;
    // The last column inside the right inset: 401 - 13 = 388. The pixel after it has to be free of
    // accent, as column 11 is on the left.
    int right = image.width() - 13;
    EXPECT_EQ(image.pixelColor(right, y), accent);
    EXPECT_NE(image.pixelColor(right + 1, y), accent);
    while (image.pixelColor(right, y) == accent)
        --right;
    // The lengths may differ by one pixel, because an odd remainder cannot be halved evenly.
    EXPECT_LE(std::abs((left - 12) - (image.width() - 13 - right)), 1);
    const int words =
        QFontMetrics(NewMessagesDivider::font(font)).horizontalAdvance(NewMessagesDivider::text());
    // The gap has to hold the words and 12 on either side; the 2 is tolerance for counting pixels
    // at both ends.
    EXPECT_GE(right - left, words + 2 * 12 - 2);
}

// Every view in every theme at scale 1 and 2, saved among the test artefacts for a person to
// look at; each control in them has a name.
TEST(ChatViewsSheetTest, EveryViewInEveryThemeAndScale)
{
    // The palette belongs to the application, so later tests in the same process would inherit the
    // last theme if it were not restored.
    const QPalette previous = QApplication::palette();
    for (ThemeFamily family : {ThemeFamily::standard, ThemeFamily::nord}) {
        for (bool dark : {false, true}) {
            // Set before the widgets are built: PendingPhotoTile, for one, takes its ring colour
            // in the constructor. Two families, two modes and two scales give eight pictures.
            QApplication::setPalette(AppPalette::variant(family, dark).toQPalette());
            QWidget sheet;
            sheet.setAutoFillBackground(true);
            auto *layout = new QVBoxLayout(&sheet);
            layout->setContentsMargins(0, 0, 0, 16);
            auto *own = new PinnedBar;
            own->setContent({.preview = QStringLiteral("Встречаемся в 10:00 у входа 🌲"),
                             .author = QStringLiteral("Вы"),
                             .tap = [] {},
                             .unpin = [] {}});
            auto *other = new PinnedBar;
            other->setContent({.preview = QString(QStringLiteral("длинное сообщение ")).repeated(8),
                               .author = QStringLiteral("Маша Петрова"),
                               .tap = [] {},
                               .unpin = {}});
            layout->addWidget(own);
            layout->addWidget(other);
            auto *strip = new QHBoxLayout;
            strip->setContentsMargins(12, 12, 12, 0);
            // In order: uploaded, uploading over a photo, uploading over the placeholder, and
            // failed over a photo.
            const PendingAttachment tiles[] = {
                attachment(true, true, false), attachment(true, false, false),
                attachment(false, false, false), attachment(true, false, true)};
            for (const PendingAttachment &a : tiles) {
                auto *tile = new PendingPhotoTile;
                tile->setFixedSize(tile->sizeHint());
                tile->setAttachment(a, [] {});
                strip->addWidget(tile);
            }
            auto *add = new AddPhotosTile;
            add->setFixedSize(add->sizeHint());
            add->setContent(1, [] {});
            strip->addWidget(add);
            strip->addStretch();
            // The strip had no parent when the tiles went in. Adding it here makes the sheet their
            // parent, so they are destroyed with it at the end of each round.
            layout->addLayout(strip);
            auto *menu = new QHBoxLayout;
            menu->setContentsMargins(12, 0, 12, 0);
            const LineIcon icons[] = {LineIcon::image, LineIcon::place, LineIcon::bookmark};
            const QString labels[] = {QStringLiteral("Фото"), QStringLiteral("Место"),
                                      QStringLiteral("Файл")};
            for (int i = 0; i < 3; ++i) {
                // Copied into the lambda by value, because the painter runs when the sheet is
                // drawn, long after this loop step.
                const LineIcon icon = icons[i];
                menu->addWidget(new AttachmentMenuItem(
                    {.icon = [icon](QPainter &p, const QRectF &box,
                                    const QColor &colour) { paintLineIcon(p, icon, box, colour); },
                     .label = labels[i],
                     .tap = [] {}}));
            }
            menu->addWidget(new AttachmentMenuItem(
                {.glyph = AppGlyph::tracks, .label = QStringLiteral("Трек"), .tap = [] {}}));
            for (const QString &label : {QStringLiteral("Перейти"), QStringLiteral("Копировать")})
                menu->addWidget(new AttachmentMenuItem(
                    {.icon =
                         [](QPainter &p, const QRectF &box, const QColor &colour) {
                             paintLineIcon(p, LineIcon::chevronRight, box, colour);
                         },
                     .label = label,
                     .tap = [] {},
                     .large = false}));
            menu->addStretch();
            layout->addLayout(menu);
            auto *divider = new DividerSlot;
            // The slot has no size hint of its own, so without a fixed height the layout would not
            // know how much room the divider needs.
            divider->setFixedHeight(NewMessagesDivider::height(sheet.font()));
            layout->addWidget(divider);
            layout->addWidget(new FeedNoteLine(FeedNote::loading));
            layout->addWidget(new FeedNoteLine(FeedNote::offline));
            sheet.resize(420, sheet.sizeHint().height() + 40);
            sheet.show();
            // Lets pending layout and show events run before the controls are checked and the
            // pictures taken.
            QCoreApplication::processEvents();
            EXPECT_EQ(kiveta::testing::unnamedControls(&sheet), std::vector<std::string>());

            const QString name = QStringLiteral("chat_views_%1_%2")
                                     .arg(memberName(family),
                                          dark ? QStringLiteral("dark") : QStringLiteral("light"));
            for (qreal scale : {1.0, 2.0})
                kiveta::testing::saveScreenshot(
                    &sheet, name + QStringLiteral("_x%1").arg(int(scale)), scale);
        }
    }
    // Reached even when a check in the loop fails: EXPECT carries on, whereas an ASSERT there
    // would return and leave the changed palette behind.
    QApplication::setPalette(previous);
}
