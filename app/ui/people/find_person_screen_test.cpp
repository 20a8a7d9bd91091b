// The find-a-person screen as an assistive tool works it, against the real backend: the nick
// field and "Найти" by their names, the result read from the screen, the found person's button
// closing the screen with the chat, and the way back closing it with nothing.

#include "app/chats/users_api.h"
#include "app/crypto/crypto_test_support.h"
#include "app/testing/accessible_tree.h"
#include "app/testing/run_task.h"
#include "app/testing/screenshot.h"
#include "app/ui/people/find_person_screen.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/style/base_style.h"

#include <QApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;

namespace {

// Each test gets its own backend with two registered people. Anna is the one using the screen and
// Boris is the one she looks for. Members are built in declaration order and destroyed in reverse:
// the people need the backend, and the API client and engine handle come from Anna's device, so
// the order of the fields must stay.
class FindPersonScreenTest : public ::testing::Test
{
protected:
    // Anna's identity, client and engine go into every screen; the flag alone decides whether the
    // found person is written to or picked.
    FindPersonSetup setup(bool picking = false)
    {
        FindPersonSetup s;
        s.users = &users;
        s.engine = annaEngine;
        s.ownUserId = anna.userId();
        s.picking = picking;
        return s;
    }

    // Types the nick as an assistive tool fills a field, then presses "Найти".
    static void searchFor(FindPersonScreen &screen, const QString &nick)
    {
        // The field is found by role and name, so renaming its label fails here even if the screen
        // still works by mouse.
        QAccessibleInterface *field =
            findAccessible(&screen, QAccessible::EditableText, QStringLiteral("Ник"));
        // A fatal assertion leaves just this helper, which has to return void for it to compile;
        // the calling test then carries on with its own checks.
        ASSERT_TRUE(field);
        replaceAccessibleText(field, nick);
        // The press clicks a moment later; the lookup it starts has ended once busy goes off.
        int settled = 0;
        // A change seen before busy goes on must not count as the end. Changes with busy false,
        // true, false leave settled at 0, 0 and 1, so only the last one ends the wait.
        bool started = false;
        // Connected before the press so that a short lookup cannot begin and end unseen.
        const QMetaObject::Connection watching =
            QObject::connect(&screen.state(), &FindPersonScreenState::changed, [&] {
                started = started || screen.state().busy();
                settled += started && !screen.state().busy();
            });
        pressAccessible(findAccessible(&screen, QAccessible::Button, QStringLiteral("Найти")));
        const bool ended = waitUntil([&] { return settled > 0; });
        // The lambda holds references to locals of this call, so the connection has to go before
        // any return, including the one the next assertion may make.
        QObject::disconnect(watching);
        ASSERT_TRUE(ended);
    }

    static bool reads(FindPersonScreen &screen, const QString &text)
    {
        // The whole name has to be equal; a node that merely contains the text does not count.
        for (QAccessibleInterface *node : shownAccessibles(&screen))
            if (node->text(QAccessible::Name) == text)
                return true;
        return false;
    }

    BackendFixture backend;
    TestPerson anna{backend};
    TestPerson boris{backend};
    // Requests made through this client are Anna's, which is what makes her nick the own one.
    UsersApi users{anna.device().client()};
    // The test person owns the engine; the screen sees it only while this lives.
    std::shared_ptr<GroupEngine> annaEngine{&anna.device().engine(), [](GroupEngine *) {}};
};

TEST_F(FindPersonScreenTest, AFoundPersonIsWrittenToThroughTheNamedControls)
{
    FindPersonScreen screen(setup(), nullptr);
    screen.resize(720, 560);
    screen.show();
    EXPECT_EQ(screen.accessibleName(), QStringLiteral("Найти собеседника"));
    EXPECT_TRUE(unnamedControls(&screen).empty());
    QAccessibleInterface *field =
        findAccessible(&screen, QAccessible::EditableText, QStringLiteral("Ник"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(QAccessible::Description), QStringLiteral("Нужно точное совпадение"));

    // Prefixing Boris's nick gives one that differs from both people of the fixture.
    searchFor(screen, QStringLiteral("nobody_") + boris.account.username);
    EXPECT_TRUE(reads(screen, FindPersonScreenState::kNotFound));

    // The own nick: "Это вы" and nothing to press.
    searchFor(screen, anna.account.username);
    EXPECT_TRUE(reads(screen, FindPersonScreenState::kYou));
    EXPECT_FALSE(findAccessible(&screen, QAccessible::Button, QStringLiteral("Написать")));

    // The nick is typed with a leading "@" here and without it in the picker test, so both
    // spellings have to find the person.
    searchFor(screen, QStringLiteral("@") + boris.account.username);
    EXPECT_FALSE(reads(screen, FindPersonScreenState::kNotFound));
    EXPECT_TRUE(reads(screen, QStringLiteral("@") + boris.account.username));
    QAccessibleInterface *write =
        findAccessible(&screen, QAccessible::Button, QStringLiteral("Написать"));
    ASSERT_TRUE(write);
    // The task is taken before the press and run afterwards, so the result does not depend on how
    // soon the screen closes.
    QCoro::Task<FindPersonOutcome> closed = screen.closed();
    pressAccessible(write);
    const FindPersonOutcome outcome = runTask(std::move(closed));
    // Fatal because the next line dereferences the chat. Writing to someone fills the chat and
    // leaves the person empty; picking does the reverse.
    ASSERT_TRUE(outcome.chat);
    EXPECT_TRUE(outcome.chat->isDirect);
    EXPECT_FALSE(outcome.person);
}

TEST_F(FindPersonScreenTest, APickerAddsThePersonAndTheWayBackClosesWithNothing)
{
    // In picking mode the same search ends in "Добавить" instead of "Написать", and the outcome
    // carries the person found, checked by id against Boris.
    FindPersonScreen picker(setup(true), nullptr);
    picker.show();
    EXPECT_EQ(picker.accessibleName(), QStringLiteral("Добавить участника"));
    searchFor(picker, boris.account.username);
    QCoro::Task<FindPersonOutcome> picked = picker.closed();
    pressAccessible(findAccessible(&picker, QAccessible::Button, QStringLiteral("Добавить")));
    const FindPersonOutcome outcome = runTask(std::move(picked));
    ASSERT_TRUE(outcome.person);
    EXPECT_EQ(outcome.person->id, boris.userId());
    EXPECT_FALSE(outcome.chat);

    // A second screen, not in picking mode and with no search made, shows that going back still
    // completes the task, with both parts of the outcome empty.
    FindPersonScreen left(setup(), nullptr);
    left.show();
    QCoro::Task<FindPersonOutcome> back = left.closed();
    pressAccessible(findAccessible(&left, QAccessible::Button, QStringLiteral("Назад")));
    const FindPersonOutcome none = runTask(std::move(back));
    EXPECT_FALSE(none.chat);
    EXPECT_FALSE(none.person);
}

// For a person to look at: the found row, the failure and nobody found, light and dark.
TEST_F(FindPersonScreenTest, Screenshots)
{
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), style::kBase.text.body));
    // The palette belongs to the whole application, so it is kept here and put back after the
    // loops; otherwise later tests in the process would run in the dark theme.
    const QPalette previous = QApplication::palette();
    // Two themes, three results and two scales give 12 images, from find_person_found_light_x1 to
    // find_person_failed_dark_x2.
    for (const bool dark : {false, true}) {
        QApplication::setPalette(AppPalette::variant(ThemeFamily::standard, dark).toQPalette());
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        const struct
        {
            QString name;
            QString nick;
            bool failing;
        } shots[] = {{QStringLiteral("found"), boris.account.username, false},
                     {QStringLiteral("nobody"), QStringLiteral("nobody_here"), false},
                     {QStringLiteral("failed"), boris.account.username, true}};
        for (const auto &shot : shots) {
            // The failed shot uses the same nick as the found one, so its result comes from the
            // 503 requested for the lookup route and not from the nick.
            if (shot.failing)
                backend.call("POST", QStringLiteral("/_test/faults"),
                             {{"path", "/users/by-username"}, {"method", "GET"}, {"status", 503}});
            // A new screen per shot starts without the previous result and is built after the
            // theme has been applied.
            FindPersonScreen screen(setup(), nullptr);
            screen.resize(720, 480);
            screen.show();
            searchFor(screen, shot.nick);
            // Lets queued layout and paint work run before the widget is captured. The scale is
            // cut to an integer in the file name, so adding 1.5 to the list would overwrite the x1
            // image.
            QCoreApplication::processEvents();
            for (const qreal scale : {1.0, 2.0})
                saveScreenshot(&screen,
                               QStringLiteral("find_person_%1_%2_x%3")
                                   .arg(shot.name, theme)
                                   .arg(int(scale)),
                               scale);
        }
    }
    QApplication::setPalette(previous);
}

} // namespace
