/*
 * Drives message rows from the outside and checks what a user would see, click or hear. A test
 * fills a Message, wraps it in a BubbleInput, and hands it to a MessageBubble through set and then
 * layOut, since the rectangles, the hit tests and the painting all depend on that last layout.
 * Geometry is read back through the rect getters, whose centres are then fed to hitTest or looked
 * up as pixels in a rendered image. Rows are rendered at the origin, so one set of coordinates
 * serves the layout, the clicks and the pixels. The tests share constants but no mutable state.
 */
#include "app/ui/chat/bubble/message_bubble.h"

#include "app/ui/chat/bubble/bubble_rules.h"
#include "app/ui/chat/bubble/chat_rows_test_support.h"

#include <QDir>

#include <QImage>
#include <QPainter>
#include <cmath>

#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;

namespace {

using Kind = BubbleHit::Kind;

// The viewport width handed to layOut is this plus 24, hence 600. The width limits in the tests
// below follow from it: 450 is three quarters of 600, so changing this value means changing those
// numbers too.
constexpr int kRowWidth = 576; // a list 600 wide

// Naming the font keeps text widths from following the application's default font; several checks
// below bound a bubble's size in pixels and would shift with other metrics.
BubbleTheme theme(bool dark = false)
{
    return BubbleTheme::from(AppPalette::variant(ThemeFamily::standard, dark),
                             QFont(QStringLiteral("DejaVu Sans")));
}

// Builds a row by hand, without the neighbours a real list would supply: the footer is forced on,
// and the sender header, reply quote, reactions, edit and tile states stay at their defaults until
// a test sets them. The author is picked from message.own, so the device given to the message
// decides which side the row is on.
BubbleInput input(const Message &message, bool group = true)
{
    BubbleInput row;
    row.key = messageKey(message);
    row.message = message;
    row.text = message.payload.text;
    row.formats = message.payload.formats;
    row.groupChat = group;
    row.authorId = message.own ? QStringLiteral("user-me") : QStringLiteral("user-anna");
    row.authorName = message.own ? QStringLiteral("Вы") : QStringLiteral("Анна Смирнова");
    row.showFooter = true;
    row.ownDeviceId = QStringLiteral("dev-me");
    row.react = true;
    return row;
}

// The fixed time of 12:34 is what the expected accessible names further down end with or contain.
Message message(const QString &device, const QString &text)
{
    return ChatFixture::message(7, device, at(12, 34), text);
}

// MessageBubble deletes its copy operations, which also leaves it without moves, so it is held by
// pointer. That lets a Laid be returned by value and moved into a vector while the bubble stays
// where it is.
struct Laid
{
    std::unique_ptr<MessageBubble> bubble = std::make_unique<MessageBubble>();
    int height = 0;
};

// The order matters: layOut measures the content that set has stored, and the getters answer for
// that layout. The 24 added to the row width stands for the list's side margins, 12 on each side
// as the gallery test below paints them.
Laid lay(const BubbleInput &row, bool dark = false, int rowWidth = kRowWidth)
{
    Laid laid;
    laid.bubble->set(row, theme(dark), kTestZone);
    laid.height = laid.bubble->layOut(rowWidth, rowWidth + 24);
    return laid;
}

// Both the size and the device pixel ratio take the scale, so painting stays in the row's own
// units while the image holds scale squared times as many pixels. No avatar or picture cache is
// passed, so what is drawn comes from the row's input alone, and a highlight of 0 leaves the fill
// colours unmixed for exact comparison.
QImage render(const MessageBubble &bubble, int width, int height, qreal scale, const QColor &window)
{
    QImage image(QSize(width, height) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(window);
    QPainter painter(&image);
    bubble.paint(painter, QPointF(0, 0), 0);
    return image;
}

// Takes a point in row units, while QImage::pixel counts device pixels, so the point is scaled
// first: (10.5, 4) becomes (21, 8) at scale 2. The result must lie inside the image, as QImage
// gives no meaningful colour outside it.
QRgb pixel(const QImage &image, QPointF at)
{
    const qreal scale = image.devicePixelRatio();
    return image.pixel((at * scale).toPoint());
}

// Long enough to wrap at each width it is laid out with here, so the bubble's width is set by the
// limit and not by the text.
const QString kLong = QStringLiteral(
    "Посмотрел макеты, в целом отлично, но есть пара замечаний по цветам и отступам в шапке. "
    "Кнопка входа теряется на светлом фоне, а подпись под логотипом лучше сделать меньше.");

} // namespace

// Runs a short and a long text through each kind of sender. The short one shows which edge the
// bubble holds to, the long one how far it may grow.
TEST(MessageBubbleTest, BubblesSitOnTheirSideAndKeepWithinTheWidthOfTheList)
{
    struct Case
    {
        const char *what;
        QString device;
        bool group;
        double left; // of a short bubble, or -1 for the right edge
        double maxWidth;
    };
    // The middle case loses on the left what the avatar column takes: the bubble starts at 19.5
    // and may be 430.5 wide, so it ends at the same 450 as the other two. A direct chat has no
    // such column and starts at 0.
    const QList<Case> cases{
        {"own", QStringLiteral("dev-me"), true, -1, 450},
        {"another person's in a group", QStringLiteral("dev-anna-1"), true, 19.5, 430.5},
        {"another person's in a direct chat", QStringLiteral("dev-anna-1"), false, 0, 450},
    };
    for (const Case &c : cases) {
        const Laid brief = lay(input(message(c.device, QStringLiteral("Ок")), c.group));
        const QRectF box = brief.bubble->bubbleRect();
        // QRectF's right edge is left plus width, without QRect's off-by-one, so an own bubble
        // flush with the row gives 576 exactly.
        if (c.left < 0)
            EXPECT_DOUBLE_EQ(box.right(), kRowWidth) << c.what;
        else
            EXPECT_DOUBLE_EQ(box.left(), c.left) << c.what;
        EXPECT_LT(box.width(), 150) << c.what << ": a short text keeps the bubble small";

        const Laid wide = lay(input(message(c.device, kLong), c.group));
        // As wide as its widest wrapped line, which nearly fills the maximum.
        EXPECT_LE(wide.bubble->bubbleRect().width(), c.maxWidth) << c.what;
        // The lower bound of 40 under the limit leaves room for the last word that did not fit on
        // the widest line. Without it a bubble that wrapped far too early would pass.
        EXPECT_GT(wide.bubble->bubbleRect().width(), c.maxWidth - 40) << c.what;
        EXPECT_GT(wide.height, brief.height) << c.what << ": the long text wraps";
        // True for the second case alone: the first is a group row but an own one, the third is
        // another person's but in a direct chat.
        EXPECT_EQ(wide.bubble->clipsToOutline(), c.group && c.device != QStringLiteral("dev-me"))
            << c.what;
    }
    // A list as wide as a large window still caps the bubble.
    const Laid capped = lay(input(message(QStringLiteral("dev-me"), kLong)), false, 1500);
    // The viewport here is 1524, three quarters of which would be 1143, so a width between 520 and
    // 560 can only come from a fixed cap and not from the share of the list.
    EXPECT_LE(capped.bubble->bubbleRect().width(), 560);
    EXPECT_GT(capped.bubble->bubbleRect().width(), 520);
    // A list squeezed narrower than the time column still lays the bubble out.
    const Laid squeezed = lay(input(message(QStringLiteral("dev-anna-1"), kLong)), false, 40);
    // At a row width of 40 the time column and the avatar leave nothing for the bubble, so a plain
    // subtraction would go negative; the layout has to keep a positive width all the same.
    EXPECT_GT(squeezed.bubble->bubbleRect().width(), 0);
    EXPECT_GT(squeezed.height, 0);
}

// Compares single pixels at chosen points, in both themes and at two pixel ratios. The points sit
// at the bubble's mid-height near a side edge, away from the rounded corners and inside the
// padding, so neither antialiasing nor glyphs colour them.
TEST(MessageBubbleTest, PaintsTheFillOfItsKindWithTheStripeOnlyInGroups)
{
    for (const bool dark : {false, true}) {
        const BubbleTheme colours = theme(dark);
        const AppPalette palette = AppPalette::variant(ThemeFamily::standard, dark);
        for (const qreal scale : {1.0, 2.0}) {
            BubbleInput other =
                input(message(QStringLiteral("dev-anna-1"), QStringLiteral("Привет!")));
            // The header brings the name and the avatar; the direct chat row below drops it and is
            // expected to report a null avatar rectangle.
            other.senderHeader =
                SenderHeader{{}, QStringLiteral("user-anna"), QStringLiteral("Анна Смирнова")};
            other.runPosition = RunPosition::first;
            const Laid group = lay(other, dark);
            const QImage image =
                render(*group.bubble, kRowWidth, group.height, scale, palette.window);
            const QRectF box = group.bubble->bubbleRect();
            // One unit in from the left edge falls within the stripe, whose colour is derived from
            // the user id and not from the bubble theme.
            const QPointF stripe(box.left() + 1, box.center().y());
            EXPECT_EQ(pixel(image, stripe), senderColour(QStringLiteral("user-anna"), dark).rgb())
                << "the stripe at scale " << scale;
            EXPECT_EQ(pixel(image, QPointF(box.right() - 4, box.center().y())),
                      colours.neutral.fill.rgb());
            EXPECT_EQ(pixel(image, QPointF(box.right() + 2, box.top() + 2)), palette.window.rgb())
                << "nothing beside the bubble but the time column";
            const QRectF ring = group.bubble->avatarRect();
            ASSERT_FALSE(ring.isNull());
            // Only a difference from the window is asked for, because with no avatar cache the
            // circle is drawn with a letter, which may cover the very centre.
            EXPECT_NE(pixel(image, ring.center()), palette.window.rgb())
                << "the avatar's letter circle";

            // The same input is reused, so both group traits have to be undone: the flag and the
            // header set above.
            other.groupChat = false;
            other.senderHeader.reset();
            const Laid direct = lay(other, dark);
            const QImage plain =
                render(*direct.bubble, kRowWidth, direct.height, scale, palette.window);
            const QRectF directBox = direct.bubble->bubbleRect();
            EXPECT_EQ(pixel(plain, QPointF(directBox.left() + 1, directBox.center().y())),
                      colours.neutral.fill.rgb())
                << "no stripe in a direct chat";
            EXPECT_TRUE(direct.bubble->avatarRect().isNull());

            const Laid own =
                lay(input(message(QStringLiteral("dev-me"), QStringLiteral("Привет!"))), dark);
            const QImage mine = render(*own.bubble, kRowWidth, own.height, scale, palette.window);
            const QRectF ownBox = own.bubble->bubbleRect();
            EXPECT_EQ(pixel(mine, QPointF(ownBox.left() + 3, ownBox.center().y())),
                      colours.accent.fill.rgb());
        }
    }
}

// Follows the controls of an unsent message through its three states: failed with text, failed
// with files, and being sent again.
TEST(MessageBubbleTest, AFailedSendOffersRetryAndRemovalUnlessItIsBeingResent)
{
    // An outbox id together with held marks a failed send. The gallery test uses the same id
    // without held for a message still on its way.
    Message held = message(QStringLiteral("dev-me"), QStringLiteral("не дошло"));
    held.seq = 0;
    held.outboxId = QStringLiteral("out-1");
    held.held = true;
    const Laid failed = lay(input(held));
    EXPECT_EQ(failed.bubble->fillColour(), theme().error.fill);
    EXPECT_FALSE(failed.bubble->retryRect().isNull());
    EXPECT_FALSE(failed.bubble->removeRect().isNull());
    EXPECT_EQ(failed.bubble->hitTest(failed.bubble->retryRect().center()).kind, Kind::retry);
    EXPECT_EQ(failed.bubble->hitTest(failed.bubble->removeRect().center()).kind,
              Kind::removeUnsent);
    // The two buttons are laid side by side, so the removal button's right edge is the one that
    // could stick out of a bubble as small as this text needs.
    EXPECT_LE(failed.bubble->removeRect().right(), failed.bubble->bubbleRect().right());

    Message withFiles = held;
    withFiles.payload.files = {ChatFixture::photo(QStringLiteral("f1"))};
    const Laid files = lay(input(withFiles));
    EXPECT_FALSE(files.bubble->retryRect().isNull());
    EXPECT_TRUE(files.bubble->removeRect().isNull()) << "the cross over the files removes it";
    ASSERT_FALSE(files.bubble->removeUnsentRect().isNull());
    // The cross lies inside the tile, so its centre belongs to both. The next check therefore also
    // proves that hitTest asks the cross before the file.
    EXPECT_TRUE(files.bubble->fileRect(0).contains(files.bubble->removeUnsentRect()));
    EXPECT_EQ(files.bubble->hitTest(files.bubble->removeUnsentRect().center()).kind,
              Kind::removeUnsent);

    // Resending is a property of the row and not of the message, which stays held. That is why the
    // fill stays the failed one while the retry button goes and the spoken state changes.
    BubbleInput resending = input(held);
    resending.retrying = true;
    const Laid again = lay(resending);
    EXPECT_EQ(again.bubble->fillColour(), theme().error.fill) << "it keeps the failed colours";
    EXPECT_TRUE(again.bubble->retryRect().isNull());
    EXPECT_TRUE(again.bubble->accessibleName().endsWith(QStringLiteral("Отправляется")));
}

// Packs nearly every clickable part into one row, so the checks also show that the parts do not
// cover one another.
TEST(MessageBubbleTest, ClicksReachThePartUnderThem)
{
    Message replied = message(QStringLiteral("dev-anna-1"),
                              QStringLiteral("Смотри https://example.org/a и тайна"));
    replied.payload.replyTo = 3;
    replied.payload.link =
        LinkPreview{QUrl(QStringLiteral("https://example.org/a")), QStringLiteral("Example"),
                    QStringLiteral("Заголовок"), QStringLiteral("Описание")};
    // The span is counted in QString units. In this text the link takes 7 to 27 and the hidden
    // word starts at 31 with 5 letters; indexOf keeps the span right if the words before it
    // change.
    replied.payload.formats = {FormatSpan{
        int(replied.payload.text.indexOf(QStringLiteral("тайна"))), 5, FormatStyle::spoiler}};
    replied.payload.files = {ChatFixture::photo(QStringLiteral("p1"))};
    BubbleInput row = input(replied);
    row.senderHeader = SenderHeader{{},
                                    QStringLiteral("user-anna"),
                                    QStringLiteral("Анна Смирнова"),
                                    {},
                                    QStringLiteral("user-anna")};
    row.replyQuote = ReplyQuoteContent{
        QStringLiteral("Вы"), QStringLiteral("user-me"), {}, QStringLiteral("Как дела?")};
    row.replyTap = true;
    row.runPosition = RunPosition::last;
    row.footerToggle = true;
    MessageReactions reactions;
    // Five different emoji are more than the row shows: three get chips of their own and the
    // fourth chip stands for the remaining two.
    for (const char *emoji : {"👍", "😂", "🔥", "🎉", "😮"})
        reactions.byEmoji.append({QString::fromUtf8(emoji), {QStringLiteral("dev-boris")}});
    row.reactions = reactions;
    const Laid laid = lay(row);
    const MessageBubble &bubble = *laid.bubble;

    EXPECT_EQ(bubble.hitTest(bubble.replyQuoteRect().center()).kind, Kind::replyQuote);
    const BubbleHit file = bubble.hitTest(bubble.fileRect(0).center());
    EXPECT_EQ(file.kind, Kind::file);
    EXPECT_EQ(file.file, 0);
    const QList<QRectF> chips = bubble.reactionRects();
    ASSERT_EQ(chips.size(), 4) << "three emoji and the chip of the hidden ones";
    const BubbleHit first = bubble.hitTest(chips[0].center());
    EXPECT_EQ(first.kind, Kind::reaction);
    EXPECT_EQ(first.emoji, QStringLiteral("👍"));
    EXPECT_EQ(bubble.hitTest(chips[3].center()).kind, Kind::moreReactions);
    EXPECT_EQ(bubble.hitTest(bubble.timeRect().center()).kind, Kind::footerToggle);
    const BubbleHit avatar = bubble.hitTest(bubble.avatarRect().center());
    EXPECT_EQ(avatar.kind, Kind::avatar);
    EXPECT_EQ(avatar.userId, QStringLiteral("user-anna"));
    // The corner is inside the bubble but over no part of it, so it gives the fallback kind. The
    // next point, at x 574, is past the 450 where the bubble must end, and gives none.
    EXPECT_EQ(bubble.hitTest(bubble.bubbleRect().bottomRight() + QPointF(-2, -2)).kind,
              Kind::bubble);
    EXPECT_EQ(bubble.hitTest(QPointF(kRowWidth - 2, 2)).kind, Kind::none);

    // Along the text: the link, then the hidden spoiler.
    const QRectF text = bubble.textRect();
    // Gathers each kind once, in the order the scan first meets it. Rows run from the top and
    // points from the left, so the list comes out in reading order even if the text wraps between
    // the link and the spoiler. Plain text answers as the bubble and is skipped.
    QList<Kind> kinds;
    for (qreal y = text.top() + 1; y < text.bottom(); y += 2) {
        for (qreal x = text.left() + 1; x < text.right(); x += 2) {
            const Kind kind = bubble.hitTest(QPointF(x, y)).kind;
            if (kind != Kind::bubble && !kinds.contains(kind))
                kinds.append(kind);
        }
    }
    EXPECT_EQ(kinds, (QList<Kind>{Kind::link, Kind::spoiler}));
    // The preview card opens its address; it sits below the text.
    bool card = false;
    // A link in the text and the card answer with the same kind, so the scan has to begin below
    // the text to prove that the card was hit.
    for (qreal y = text.bottom() + 8; y < bubble.bubbleRect().bottom() && !card; y += 4)
        card = bubble.hitTest(QPointF(text.center().x(), y)).kind == Kind::link;
    EXPECT_TRUE(card);
}

// Pins the whole spoken sentence for each kind of content. Its order is author, content, time,
// then the edited mark and the delivery state when there are any.
TEST(MessageBubbleTest, PlaceholdersCardsAndFilesAreReadOutByScreenReaders)
{
    // The old text is left in on purpose: the expected name has only the placeholder, so a deleted
    // message must not be read out.
    Message deleted = message(QStringLiteral("dev-anna-1"), QStringLiteral("было"));
    deleted.deleted = true;
    Message lostOwn = message(QStringLiteral("dev-me"), QString());
    lostOwn.decrypted = false;
    Message lostOther = message(QStringLiteral("dev-anna-1"), QString());
    lostOther.decrypted = false;
    Message photos = message(QStringLiteral("dev-anna-1"), QStringLiteral("вид"));
    photos.payload.files = {ChatFixture::photo(QStringLiteral("a")),
                            ChatFixture::photo(QStringLiteral("b"))};
    Message file = message(QStringLiteral("dev-anna-1"), QString());
    file.payload.files = {AttachmentRecord{QStringLiteral("k"),
                                           {},
                                           QStringLiteral("отчёт.pdf"),
                                           QStringLiteral("application/pdf"),
                                           2048}};
    Message place = message(QStringLiteral("dev-anna-1"), QString());
    place.payload.place = PlacePayload{55.75, 37.62, QStringLiteral("Красная площадь")};
    Message track = message(QStringLiteral("dev-anna-1"), QString());
    // The expected name shows both conversions: 12400 metres read as 12,4 км, and 3723 seconds,
    // being 3600 + 120 + 3, as 1:02:03.
    track.payload.track = TrackPayload{QStringLiteral("Утренняя"), at(7, 0), 12400, 3723};
    track.payload.track->line = {{55.7, 37.6}, {55.71, 37.62}, {55.72, 37.61}};
    Message read = message(QStringLiteral("dev-me"), QStringLiteral("дошло"));
    BubbleInput readRow = input(read);
    readRow.hasReaders = true;
    // Edited at 12:40, yet the expected name keeps 12:34: the time read out is that of sending,
    // and the edit adds just a word.
    readRow.edit = EditState{at(12, 40), {}, {}, QStringLiteral("дошло")};

    BubbleInput failedFile = input(file);
    failedFile.tiles = {TileStatus{false, QStringLiteral("Не удалось открыть вложение")}};

    struct Case
    {
        const char *what;
        BubbleInput row;
        QString name;
    };
    const QList<Case> cases{
        {"deleted", input(deleted), QStringLiteral("Анна Смирнова: Сообщение удалено, 12:34")},
        {"own unreadable", input(lostOwn),
         QStringLiteral("Вы: Текст сообщения не сохранился, 12:34")},
        {"another's unreadable", input(lostOther),
         QStringLiteral("Анна Смирнова: Сообщение не удалось расшифровать, 12:34")},
        {"photos", input(photos), QStringLiteral("Анна Смирнова: Фото: 2, вид, 12:34")},
        {"a file", input(file), QStringLiteral("Анна Смирнова: Файл отчёт.pdf, 12:34")},
        {"a file that failed to fetch", failedFile,
         QStringLiteral("Анна Смирнова: Файл отчёт.pdf, Не удалось открыть вложение, 12:34")},
        {"a place", input(place), QStringLiteral("Анна Смирнова: Место: Красная площадь, 12:34")},
        {"a track", input(track),
         QStringLiteral("Анна Смирнова: Трек Утренняя, 10 марта, 7:00 · 12,4 км · 1:02:03, 12:34")},
        {"own, edited and read", readRow, QStringLiteral("Вы: дошло, 12:34, изменено, Прочитано")},
    };
    for (const Case &c : cases) {
        const Laid laid = lay(c.row);
        EXPECT_EQ(laid.bubble->accessibleName(), c.name) << c.what;
        // Catches a kind that is named correctly but laid out with next to no height.
        EXPECT_GT(laid.height, 20) << c.what;
    }
    // The unreadable bubble is muted and offers no reactions even when some are known.
    BubbleInput lost = input(lostOther);
    // The reaction is supplied so that the empty list below proves the row suppresses it, and not
    // merely that there was none.
    lost.reactions = MessageReactions{{{QStringLiteral("👍"), {QStringLiteral("x")}}}};
    const Laid muted = lay(lost);
    EXPECT_EQ(muted.bubble->fillColour(), theme().muted.fill);
    EXPECT_TRUE(muted.bubble->reactionRects().isEmpty());
}

// Paints one list holding the various kinds of row and saves it as an image for each theme and
// scale, to be looked at by eye. What it checks by itself is the photo's colour. The rows come
// from buildRow, so run positions, headers and chips follow from the neighbours, unlike in the
// other tests.
TEST(MessageBubbleTest, ARowOfEveryKindLooksRightInBothThemes)
{
    ChatFixture chat;
    chat.add(1, QStringLiteral("dev-anna-1"), at(9, 0), QStringLiteral("Привет! Как дела? 😊"));
    chat.add(2, QStringLiteral("dev-anna-2"), at(9, 1), kLong).payload.formats = {
        FormatSpan{0, 9, FormatStyle::bold}};
    Message &photo =
        chat.add(3, QStringLiteral("dev-boris"), at(9, 5), QStringLiteral("Вот вид из окна"));
    // This colour is the one looked for in the painted tile at the end, and the checks there find
    // the row by its index 2, so it must stay the third row.
    photo.payload.files = {
        ChatFixture::photo(QStringLiteral("v"), QSize(640, 480), QColor(70, 130, 180))};
    Message &mine = chat.add(4, QStringLiteral("dev-me"), at(9, 7), QStringLiteral("Красиво!"));
    mine.payload.replyTo = 3;
    // Keyed by the 4 of the message above, as are the read marks below. One of the two emoji is
    // the user's own.
    chat.reactions.insert(
        4, MessageReactions{{{QStringLiteral("❤️"),
                              {QStringLiteral("dev-boris"), QStringLiteral("dev-anna-1")}},
                             {QStringLiteral("👍"), {QStringLiteral("dev-me")}}},
                            {{QStringLiteral("dev-me"), {}, QStringLiteral("👍")}}});
    chat.readSeqs = {4};
    Message &sending = chat.add(0, QStringLiteral("dev-me"), at(9, 8), QStringLiteral("Уже еду"));
    sending.outboxId = QStringLiteral("o1");
    Message &failed = chat.add(0, QStringLiteral("dev-me"), at(9, 9), QStringLiteral("Не дошло"));
    failed.outboxId = QStringLiteral("o2");
    failed.held = true;
    Message &gone = chat.add(5, QStringLiteral("dev-gone"), at(9, 10), QString());
    gone.deleted = true;
    chat.add(6, QStringLiteral("dev-boris"), at(9, 11), QString()).payload.files = {
        AttachmentRecord{QStringLiteral("doc"),
                         {},
                         QStringLiteral("Договор аренды.pdf"),
                         QStringLiteral("application/pdf"),
                         734003}};
    chat.add(7, QStringLiteral("dev-boris"), at(9, 12), QStringLiteral("И ещё два")).payload.files =
        {ChatFixture::photo(QStringLiteral("g1"), QSize(480, 640), QColor(120, 160, 90)),
         AttachmentRecord{QStringLiteral("g2"),
                          {},
                          QStringLiteral("план.png"),
                          QStringLiteral("image/png"),
                          52000}};
    Message &emoji = chat.add(8, QStringLiteral("dev-me"), at(9, 13), QStringLiteral("👍"));
    emoji.payload.sticker = QStringLiteral("1f44d");
    Message &link = chat.add(9, QStringLiteral("dev-anna-1"), at(9, 14),
                             QStringLiteral("Смотри: https://example.org/news"));
    link.payload.link =
        LinkPreview{QUrl(QStringLiteral("https://example.org/news")), QStringLiteral("Example"),
                    QStringLiteral("В городе открыли новый парк"),
                    QStringLiteral("Прогулочные дорожки, пруд и площадка для собак")};
    chat.add(10, QStringLiteral("dev-anna-1"), at(9, 15), QString()).payload.place =
        PlacePayload{55.7539, 37.6208, QStringLiteral("Красная площадь")};
    Message &track = chat.add(11, QStringLiteral("dev-me"), at(9, 16), QString());
    track.payload.track =
        TrackPayload{QStringLiteral("Утренняя пробежка"), at(7, 0), 8400, 2940, 2800, 64};
    for (int i = 0; i < 30; ++i)
        track.payload.track->line.append({55.75 + 0.002 * std::sin(i / 4.0), 37.6 + 0.001 * i});
    // Gives the attachments different states by storage key: doc has failed, v is fetched, g1 is
    // busy, and g2 falls through to idle.
    chat.context.tileStatus = [](const Message &, const AttachmentRecord &file) {
        if (file.storageKey == QStringLiteral("doc"))
            return TileStatus{false, QStringLiteral("Не удалось открыть вложение")};
        if (file.storageKey == QStringLiteral("v"))
            return TileStatus{false, {}, QStringLiteral("fetched.jpg")};
        return TileStatus{file.storageKey == QStringLiteral("g1"), {}};
    };

    // The folder can be chosen from the environment, otherwise the images go to the temporary
    // directory, where a later run overwrites them under the same names.
    const QString folder = qEnvironmentVariable("KIVETA_ARTIFACTS_DIR", QDir::tempPath());
    QDir().mkpath(folder);
    for (const bool dark : {false, true}) {
        const AppPalette palette = AppPalette::variant(ThemeFamily::standard, dark);
        for (const qreal scale : {1.0, 2.0}) {
            std::vector<Laid> rows;
            int height = 0;
            for (int i = 0; i < chat.visible.size(); ++i) {
                Laid laid;
                laid.bubble->set(buildRow(chat.context, i), theme(dark), kTestZone);
                laid.height = laid.bubble->layOut(kRowWidth, kRowWidth + 24);
                height += laid.height;
                rows.push_back(std::move(laid));
            }
            // The extra 24 and 16 are margins: rows are painted from x 12 and from y 8, which
            // leaves the same again on the right and below.
            QImage image(QSize(kRowWidth + 24, height + 16) * scale,
                         QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(scale);
            image.fill(palette.window);
            QPainter painter(&image);
            qreal y = 8;
            for (const Laid &row : rows) {
                row.bubble->paint(painter, QPointF(12, y), 0);
                y += row.height;
            }
            // The painter is ended before the image is saved, so that everything drawn has reached
            // it.
            painter.end();
            image.save(QDir(folder).filePath(
                QStringLiteral("bubbles_%1_x%2.png").arg(dark ? "dark" : "light").arg(int(scale))));
            // The photo's blue shows inside its tile, in every theme and scale.
            const Laid &photoRow = rows[2];
            // Repeats the running y of the painting loop up to the third row: the top margin plus
            // the two heights before it. The tile's rectangle is relative to its row and needs
            // this offset.
            const qreal photoTop = 8 + rows[0].height + rows[1].height;
            const QColor inPhoto(
                pixel(image, QPointF(12, photoTop) + photoRow.bubble->fileRect(0).center()));
            // A tolerance of 12 allows for small colour changes on the way to the tile: blue may
            // be 168 to 192 and red 58 to 82. A neutral placeholder has equal channels and cannot
            // meet both.
            EXPECT_NEAR(inPhoto.blue(), 180, 12) << dark << scale;
            EXPECT_NEAR(inPhoto.red(), 70, 12) << dark << scale;
        }
    }
}

// Ties the state of a tile to what a click on it means, for single rows, photos and a grid cell.
TEST(MessageBubbleTest, FileTilesOpenFetchAgainOrWaitAsTheirStateSays)
{
    const AttachmentRecord pdf{QStringLiteral("k1"),
                               {},
                               QStringLiteral("отчёт.pdf"),
                               QStringLiteral("application/pdf"),
                               2048};
    const AttachmentRecord sheet{QStringLiteral("k2"),
                                 {},
                                 QStringLiteral("смета.xlsx"),
                                 QStringLiteral("application/vnd.ms-excel"),
                                 4096};
    const AttachmentRecord photo = ChatFixture::photo(QStringLiteral("k3"));
    const TileStatus idle;
    const TileStatus busy{true, {}};
    const TileStatus failed{false, QStringLiteral("Не удалось открыть вложение")};
    struct Case
    {
        const char *what;
        QList<AttachmentRecord> files;
        QList<TileStatus> tiles;
        Kind onTile;
        bool retry; // the row has "Ещё раз"
    };
    // Two files side by side make a grid, one makes a row, and that changes the outcome: the idle
    // pdf opens from a row but fetches from a cell. After a failure a file row gets its own
    // button, while a photo has none and still opens.
    const QList<Case> cases{
        {"a file row opens", {pdf}, {idle}, Kind::file, false},
        {"a failed file row offers to fetch again", {pdf}, {failed}, Kind::file, true},
        {"a busy file waits", {pdf}, {busy}, Kind::bubble, false},
        {"a grid cell without a preview fetches",
         {pdf, sheet},
         {idle, idle},
         Kind::fileFetch,
         false},
        {"a failed photo still opens the viewer", {photo}, {failed}, Kind::file, false},
        {"a busy photo waits", {photo}, {busy}, Kind::bubble, false},
        {"a fetched photo opens",
         {photo},
         {TileStatus{false, {}, QStringLiteral("fetched.jpg")}},
         Kind::file,
         false},
    };
    for (const Case &c : cases) {
        Message message =
            ChatFixture::message(7, QStringLiteral("dev-anna-1"), at(12, 34), QString());
        message.payload.files = c.files;
        BubbleInput row = input(message);
        row.tiles = c.tiles;
        const Laid laid = lay(row);
        const QRectF tile = laid.bubble->fileRect(0);
        ASSERT_FALSE(tile.isNull()) << c.what;
        // Clicks 2 in from the tile's left edge at mid-height, away from the retry button and the
        // save button in the corner, which would answer with kinds of their own.
        EXPECT_EQ(laid.bubble->hitTest(tile.topLeft() + QPointF(2, tile.height() / 2)).kind,
                  c.onTile)
            << c.what;
        const QRectF retry = laid.bubble->fileRetryRect(0);
        EXPECT_EQ(!retry.isNull(), c.retry) << c.what;
        if (c.retry) {
            EXPECT_EQ(laid.bubble->hitTest(retry.center()).kind, Kind::fileFetch) << c.what;
        }
        // The row asks for more frames exactly while a tile is busy; otherwise an idle list would
        // keep repainting. Checking the first tile is enough, as the second one in the grid case
        // is idle.
        EXPECT_EQ(laid.bubble->animating(), c.tiles[0].busy) << c.what;
        // Only a fetched picture can be saved, from the button over its corner.
        const QRectF save = laid.bubble->fileSaveRect(0);
        EXPECT_EQ(!save.isNull(), !c.tiles[0].file.isEmpty()) << c.what;
        if (!save.isNull()) {
            EXPECT_TRUE(tile.contains(save)) << c.what;
            EXPECT_EQ(laid.bubble->hitTest(save.center()).kind, Kind::fileSave) << c.what;
        }
    }

    // Pairs on either side of each step. Kilobytes round to the nearest: 1535 / 1024 is 1.499 and
    // gives 1, 1536 / 1024 is 1.5 and gives 2. The unit is chosen from the bytes before rounding,
    // so 1048575 reads 1024 КБ and one byte more turns it into megabytes with a decimal.
    const QList<std::pair<qint64, QString>> sizes{
        {1023, QStringLiteral("1023 Б")},     {1024, QStringLiteral("1 КБ")},
        {1535, QStringLiteral("1 КБ")},       {1536, QStringLiteral("2 КБ")},
        {1048575, QStringLiteral("1024 КБ")}, {1048576, QStringLiteral("1.0 МБ")},
    };
    for (const auto &[bytes, text] : sizes)
        EXPECT_EQ(fileSizeText(bytes), text) << bytes;
}
