/*
 * Checks the parts around a chat's messages on their own, with no chat screen, state or backend
 * behind them. The preview text is a function run over a table of messages; the button and the
 * bars are real widgets that get their content directly and are judged by their accessible names,
 * enabled state, signals and height. Each widget test keeps reusing the same widgets and its
 * signal spies keep adding up, so the steps depend on their order and a later count includes the
 * earlier clicks. The frame test also saves pictures of the assembled bars.
 */
#include "app/ui/chat/screen/chat_app_bar.h"
#include "app/ui/chat/screen/chat_banner.h"
#include "app/ui/chat/screen/composer_action_button.h"
#include "app/ui/chat/screen/composer_context_bar.h"
#include "app/ui/chat/screen/link_preview_strip.h"
#include "app/ui/chat/screen/message_preview_text.h"
#include "app/ui/style/app_palette.h"

#include "app/testing/accessible_tree.h"
#include "app/testing/screenshot.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;

namespace {

// Builds a message that counts as decrypted. The attached records are left at their defaults, so a
// case using them can depend only on how many there are.
Message decrypted(bool own, QString text, int files = 0)
{
    Message m;
    m.own = own;
    m.decrypted = true;
    m.payload.text = std::move(text);
    for (int i = 0; i < files; ++i)
        m.payload.files.append(AttachmentRecord{});
    return m;
}

QImage swatch()
{
    // A QImage made from a size alone holds uninitialised pixels, so the fill is what makes the
    // thumbnail the same on every run.
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(QColor(0x3b7dd8));
    return image;
}

} // namespace

TEST(MessagePreviewTextTest, SaysWhatAMessageIsWhenItHasNoShownText)
{
    Message undecryptedOwn = decrypted(true, QString());
    undecryptedOwn.decrypted = false;
    // Copied after the flag was cleared, so this one is undecrypted too and differs only in whose
    // message it is; that alone selects the other wording.
    Message undecryptedOther = undecryptedOwn;
    undecryptedOther.own = false;
    // The span covers 12 of the 14 characters of "секретный план", leaving "ан" readable. The
    // expected text has eight dots for those twelve characters, so the mask is not one dot per
    // hidden character.
    const QList<FormatSpan> spoiler = {{.at = 0, .len = 12, .style = FormatStyle::spoiler}};
    struct Case
    {
        const char *name;
        Message message;
        // The text and its formats are handed over beside the message, because after an edit they
        // differ from what the payload holds.
        QString text;
        QList<FormatSpan> formats;
        QString expected;
    } cases[] = {
        {"own not kept", undecryptedOwn, QString(), {}, "Текст сообщения не сохранился"},
        {"other undecryptable", undecryptedOther, QString(), {}, "Сообщение не удалось расшифровать"},
        {"files only", decrypted(false, QString(), 2), QString(), {}, "Вложение"},
        {"nothing", decrypted(false, QString()), QString(), {}, "Пустое сообщение"},
        // The edit's text is shown, not the payload's.
        {"edited", decrypted(false, "было"), "стало", {}, "стало"},
        {"spoiler", decrypted(false, "секретный план"), "секретный план", spoiler,
         "••••••••ан"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(messagePreviewText(c.message, c.text, c.formats), c.expected) << c.name;
}

TEST(ComposerActionButtonTest, ModesNameTheButtonAndOnlyTheSendButtonOpensTheMenuOnSecondaryClick)
{
    // One button goes through all the modes, so each mode must undo what the one before it set:
    // busy comes first and disables the button, and save has to enable it again.
    ComposerActionButton button;
    button.resize(button.sizeHint());
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QSignalSpy menu(&button, &ComposerActionButton::attachmentMenuRequested);
    struct Case
    {
        ComposerActionButton::Mode mode;
        QString name;
        bool enabled;
    } cases[] = {
        {ComposerActionButton::Mode::busy, "Отправляется", false},
        {ComposerActionButton::Mode::save, "Сохранить", true},
        {ComposerActionButton::Mode::send, "Отправить", true},
        {ComposerActionButton::Mode::add, "Добавить фото", true},
    };
    for (const Case &c : cases) {
        button.setMode(c.mode);
        EXPECT_EQ(button.accessibleName(), c.name);
        EXPECT_EQ(button.toolTip(), c.name);
        EXPECT_EQ(button.isEnabled(), c.enabled) << c.name.toStdString();
    }

    button.setMode(ComposerActionButton::Mode::send);
    // A click without a position lands in the middle of the widget. The secondary click must ask
    // for the menu without also counting as a normal click, which would send the message.
    QTest::mouseClick(&button, Qt::RightButton);
    EXPECT_EQ(menu.count(), 1);
    EXPECT_EQ(clicked.count(), 0);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);

    button.setMode(ComposerActionButton::Mode::add);
    QTest::mouseClick(&button, Qt::RightButton);
    // Still the one request from send mode: the secondary click in add mode added none.
    EXPECT_EQ(menu.count(), 1);
    // Picking an attachment already: adding another waits.
    button.setAttaching(true);
    EXPECT_FALSE(button.isEnabled());
    button.setMode(ComposerActionButton::Mode::send);
    // The attaching flag is still set here. It disables the button in add mode but not in send
    // mode, so a written message can go out meanwhile.
    EXPECT_TRUE(button.isEnabled());
    QTest::mouseClick(&button, Qt::RightButton);
    // The button is enabled this time, so the unchanged count shows that attaching itself holds
    // the menu back.
    EXPECT_EQ(menu.count(), 1);
}

TEST(ChatScreenFrameTest, BarsAndBannersAreNamedAndTheirButtonsAct)
{
    QWidget window;
    window.resize(640, 480);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The bars are created without a parent; adding them to the column hands them to the window,
    // which deletes them when the test ends.
    auto *bar = new ChatAppBar(nullptr);
    bar->setContent({.showBack = true,
                     .mark = ChatAppBarContent::Mark::avatar,
                     .seed = "chat-1",
                     .title = "Аня Петрова 🏔️",
                     .subtitle = "@anya"});
    auto *error = new ChatBanner(ChatBanner::Look::error);
    error->setText("Не удалось обновить чат");
    auto *reply = new ComposerContextBar;
    reply->setContent({.author = "Аня", .preview = "Фото с перевала", .thumbnail = swatch()});
    auto *strip = new LinkPreviewStrip;
    // Even with no preview to show, the strip must offer its hide button, which is found and
    // pressed below.
    strip->setPreview(std::nullopt);
    auto *closedTopic = new ChatBanner(ChatBanner::Look::neutral);
    closedTopic->setIcon(LineIcon::lock);
    closedTopic->setText("Топик закрыт. Читать можно, писать — нет.");
    closedTopic->setAction("Открыть");
    column->addWidget(bar);
    column->addWidget(error);
    column->addStretch(1);
    column->addWidget(reply);
    column->addWidget(strip);
    column->addWidget(closedTopic);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_TRUE(unnamedControls(&window).empty());
    EXPECT_NE(findAccessible(&window, QAccessible::Button, "Назад"), nullptr);
    EXPECT_NE(findAccessible(&window, QAccessible::StaticText, "Не удалось обновить чат"), nullptr);
    EXPECT_NE(findAccessible(&window, QAccessible::Button, "Убрать карточку"), nullptr);

    QSignalSpy back(bar, &ChatAppBar::backRequested);
    QSignalSpy dropReply(reply, &ComposerContextBar::dismissed);
    QSignalSpy hideCard(strip, &LinkPreviewStrip::hideRequested);
    QSignalSpy reopen(closedTopic, &ChatBanner::actionClicked);
    pressAccessible(findAccessible(&window, QAccessible::Button, "Назад"));
    pressAccessible(findAccessible(&window, QAccessible::Button, "Не отвечать"));
    pressAccessible(findAccessible(&window, QAccessible::Button, "Убрать карточку"));
    pressAccessible(findAccessible(&window, QAccessible::Button, "Открыть"));
    // A pressed button clicks after its short press animation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reopen.count() > 0; }));
    // The wait above watches only the button pressed last, so the other three counts are read
    // after it, when their earlier presses have had at least as long to finish.
    EXPECT_EQ(back.count(), 1);
    EXPECT_EQ(dropReply.count(), 1);
    EXPECT_EQ(hideCard.count(), 1);
    EXPECT_EQ(reopen.count(), 1);

    // The same bar edits: its button says so.
    reply->setContent({.editing = true, .preview = "Старый текст"});
    EXPECT_NE(findAccessible(&window, QAccessible::Button, "Не изменять"), nullptr);
    // The old name must be gone as well: the one button was renamed, not joined by a second.
    EXPECT_EQ(findAccessible(&window, QAccessible::Button, "Не отвечать"), nullptr);

    // A long preview stops after two lines: the bar grows no further.
    ContextBarContent longReply{.author = "Аня", .preview = QString("слово ").repeated(200)};
    reply->setContent(longReply);
    // Both previews, 1200 and then 2400 characters, run far past two lines at this width.
    // Comparing the two heights with each other keeps the check independent of the font in use.
    const int twoLines = reply->heightForWidth(640);
    longReply.preview = QString("слово ").repeated(400);
    reply->setContent(longReply);
    EXPECT_EQ(reply->heightForWidth(640), twoLines);

    for (const bool dark : {false, true}) {
        window.setPalette(AppPalette::variant(ThemeFamily::standard, dark).toQPalette());
        // Puts a short reply with its picture back; otherwise the screenshots would show the
        // 400-word preview.
        reply->setContent({.author = "Аня", .preview = "Фото с перевала", .thumbnail = swatch()});
        // Two palettes at two pixel ratios give four pictures, from chat_screen_frame_light_1x to
        // chat_screen_frame_dark_2x.
        for (const qreal ratio : {1.0, 2.0})
            saveScreenshot(&window,
                           QStringLiteral("chat_screen_frame_%1_%2x")
                               .arg(dark ? "dark" : "light")
                               .arg(int(ratio)),
                           ratio);
    }
}
