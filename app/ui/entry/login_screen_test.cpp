/*
 * Drives the login screen the way a user, a keyboard or an assistive tool would and checks both
 * its widgets and its state. Most tests use a fixture that joins real session, client and auth
 * objects to a scripted HTTP server: a test queues the answers, acts on the form and waits for the
 * state to settle. Two tests stand apart: one registers and signs in against a real backend, the
 * other saves pictures of the entry screens in several themes. Requests run in the event loop, so
 * results are awaited and not read straight after a click.
 */
#include "app/ui/entry/login_screen.h"

#include "app/bridge/native_core_test_support.h"
#include "app/core/app_exceptions.h"
#include "app/shell/app_services.h"
#include "app/core/preferences.h"
#include "app/server/account_auth.h"
#include "app/server/api_client.h"
#include "app/server/native_keys.h"
#include "app/server/session_store.h"
#include "app/server/test_keys.h"
#include "app/testing/accessible_tree.h"
#include "app/testing/backend_fixture.h"
#include "app/testing/canned_http_server.h"
#include "app/testing/run_task.h"
#include "app/testing/screenshot.h"
#include "app/testing/temp_app_folders.h"
#include "app/ui/entry/key_store_gate.h"
#include "app/ui/entry/session_end_notice.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/style/base_style.h"
#include "app/ui/widgets/filled_button.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/icon_button.h"
#include "app/ui/widgets/responsive_page_frame.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/text_button.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

#include <functional>

using namespace kiveta;
using kiveta::testing::findAccessible;
using kiveta::testing::pressAccessible;
using kiveta::testing::replaceAccessibleText;
using kiveta::testing::runTask;
using kiveta::testing::unnamedControls;
using kiveta::testing::waitUntil;

namespace {

// A sign-in asks for these derivation parameters before it sends /auth/login, so sign-in tests
// queue this reply first. Registration tests do without it.
const QByteArray kKdfReply =
    R"({"salt":"c3Nzc3Nzc3Nzc3Nzc3Nzcw==","algorithm":"argon2id","memoryKiB":65536,"iterations":3,"parallelism":1,"length":32})";
const QByteArray kSessionReply = R"({"accessToken":"a","refreshToken":"r","userId":"u1"})";
// Strong enough for registration, and its spaces and Cyrillic letters take it through the input
// method path of type().
const QString kStrongPassword = QStringLiteral("Тропа к морю 2026");

// Builds a scripted answer to a POST. A delay holds the answer back, so a test can look at the
// screen while the request is still open.
kiveta::testing::CannedAnswer reply(const QString &path, int status, QByteArray body,
                                    int delayMs = 0)
{
    kiveta::testing::CannedAnswer answer;
    answer.method = "POST";
    answer.pathPrefix = path;
    answer.status = status;
    answer.body = std::move(body);
    answer.delayMs = delayMs;
    return answer;
}

// Key functions whose derivation fails as the native core would.
NativeKeys failingKeys()
{
    NativeKeys keys = kiveta::testing::sodiumKeys();
    // Only the derivation is replaced; the other key functions keep working.
    keys.deriveArgon2Keys = [](QString, QByteArray, qint64, qint64, qint64,
                               qint64) -> QCoro::Task<PasswordKeys> {
        throw CoreError(QStringLiteral("argon2: out of memory"));
        // Not reached, but a co_return makes the lambda a coroutine. The exception is therefore
        // stored in the task and comes out where the task is awaited, not out of the call itself.
        co_return PasswordKeys{};
    };
    return keys;
}

// Key clicks for plain ASCII; other text is committed as an input method would (QTest cannot
// click keys for characters outside Latin-1).
void type(FormField *field, const QString &text)
{
    QLineEdit *edit = field->lineEdit();
    // The old text is removed first, so a second call replaces the field's content and does not
    // add to it.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // One character outside ASCII sends the whole text the other way: "not mine" is clicked key by
    // key, while kStrongPassword is committed in one piece. An empty text counts as ASCII and
    // leaves the field cleared.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        QTest::keyClicks(edit, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(edit, &commit);
}

// One sign-in screen over a scripted server, as the root shows it: in the page frame.
class LoginScreenTest : public ::testing::Test
{
protected:
    LoginScreenTest()
        : storage(QStringLiteral("kiveta-test-login-") +
                  QUuid::createUuid().toString(QUuid::WithoutBraces))
        , store(storage, preferences)
        , client(store, server.baseUrl())
        , authApi(client)
    {}
    ~LoginScreenTest() override
    {
        // The screen goes first, while the auth and the store it refers to still exist.
        frame.reset();
        // The storage is not part of the temporary folders, so the saved session is removed by
        // hand.
        runTask(storage.remove(SessionStore::kEntry));
    }

    // Shows a new login screen in a page frame and returns it. Before a second call the frame must
    // be reset, because the old screen refers to the auth object that is replaced here.
    LoginScreen &open(std::optional<NativeKeys> keys = std::nullopt)
    {
        // The default keys note each derivation in the list, so a test can see which password was
        // really used.
        if (!keys)
            keys = kiveta::testing::sodiumKeys(&derivations);
        auth = std::make_unique<AccountAuth>(authApi, store, preferences, std::move(*keys));
        auto *screen = new LoginScreen(*auth, store);
        frame = std::make_unique<ResponsivePageFrame>(screen);
        frame->resize(1280, 720);
        frame->show();
        frame->activateWindow();
        // Keyboard focus exists only in an active window, and several tests compare
        // QApplication::focusWidget().
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        frame->setFocus();
        return *screen;
    }
    // The cast holds because open() is the one place that fills the frame, and it puts a
    // LoginScreen there.
    LoginScreen &screen() const { return *static_cast<LoginScreen *>(frame->page()); }
    FormField *field(LoginField which) const { return screen().field(which); }

    // Types a valid registration into the form, which must be in registration mode.
    void fillRegistration()
    {
        // The spaces and the mixed case are deliberate: the address and the name are sent without
        // the outer spaces, the password keeps them, and " @Anna_K" becomes "anna_k".
        type(field(LoginField::email), QStringLiteral("  anna@example.org "));
        type(field(LoginField::password),
             QStringLiteral(" ") + kStrongPassword + QStringLiteral(" "));
        type(field(LoginField::repeatPassword),
             QStringLiteral(" ") + kStrongPassword + QStringLiteral(" "));
        type(field(LoginField::displayName), QStringLiteral("  Анна 🏔 "));
        type(field(LoginField::nick), QStringLiteral(" @Anna_K"));
    }

    // The order of the members matters, as they are built from top to bottom and destroyed in
    // reverse. The preferences need the folder, the store needs the storage and the preferences,
    // and the client needs the store and the server. The frame comes last, so the screen is
    // destroyed before anything it uses.
    kiveta::testing::TempAppFolders folders;
    Preferences preferences{QDir(folders.root()).filePath(QStringLiteral("prefs.json"))};
    kiveta::testing::CannedHttpServer server;
    SecureStorage storage;
    SessionStore store;
    ApiClient client;
    AuthApi authApi;
    QList<kiveta::testing::DerivationCall> derivations;
    std::unique_ptr<AccountAuth> auth;
    std::unique_ptr<ResponsivePageFrame> frame;
};

} // namespace

TEST_F(LoginScreenTest, BusyWhileSubmittingWithEveryControlDisabledThenTheServersTextShows)
{
    LoginScreen &login = open();
    // Answers are queued before the click, so the server has them when the requests arrive. The
    // login answer is held for 300 ms, which leaves time to check the disabled controls.
    server.answer(reply(QStringLiteral("/auth/kdf-params"), 200, kKdfReply));
    server.answer(reply(QStringLiteral("/auth/login"), 401,
                        R"({"error":"bad_credentials","message":"Неверный адрес или пароль"})",
                        300));
    type(field(LoginField::email), QStringLiteral("anna@example.org"));
    type(field(LoginField::password), QStringLiteral("not mine"));
    QTest::mouseClick(login.submitButton(), Qt::LeftButton);

    // No wait is needed here: submit() sets the busy flag before its first wait, so it is already
    // true when the click returns.
    ASSERT_TRUE(login.state().busy());
    EXPECT_TRUE(login.submitButton()->busy());
    EXPECT_FALSE(login.submitButton()->isEnabled());
    EXPECT_FALSE(login.visibilityButton()->isEnabled());
    EXPECT_FALSE(login.switchButton()->isEnabled());
    for (LoginField which : {LoginField::email, LoginField::password})
        EXPECT_FALSE(field(which)->lineEdit()->isEnabled());
    // Both actions come while the form is busy. The request count checked further down shows that
    // this second click sent nothing.
    QTest::mouseClick(login.submitButton(), Qt::LeftButton);
    login.state().toggleMode();
    EXPECT_FALSE(login.state().registering()) << "the mode stays while busy";

    ASSERT_TRUE(waitUntil([&] { return !login.state().busy(); }));
    EXPECT_EQ(server.count("POST", QStringLiteral("/auth/login")), 1);
    // The server did send a text of its own, but a 401 at sign-in shows the fixed wrong password
    // text.
    EXPECT_EQ(login.state().errorText(), LoginScreenState::kWrongPasswordText);
    EXPECT_TRUE(login.errorBox()->isVisible());
    EXPECT_EQ(login.errorBox()->text(), LoginScreenState::kWrongPasswordText);
    EXPECT_TRUE(field(LoginField::password)->lineEdit()->isEnabled());
    EXPECT_EQ(field(LoginField::password)->lineEdit()->text(), QStringLiteral("not mine"))
        << "the typed values stay for another try";
    // Disabling the fields took the focus away, so this checks that refresh() gave it back once
    // the form was enabled again.
    EXPECT_EQ(QApplication::focusWidget(), field(LoginField::password)->lineEdit());
}

TEST_F(LoginScreenTest, ClosingTheScreenMidRequestChangesNothingAndShowsNothing)
{
    // One way the server can end a request whose screen has already been closed.
    struct Case
    {
        const char *name;
        int status;
        QByteArray body;
    };
    const Case cases[] = {
        {"refused", 401, R"({"error":"bad_credentials","message":"Неверный адрес или пароль"})"},
        {"server failure", 500, R"({"error":"internal","message":"Сбой"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoginScreen &login = open();
        // The server serves both cases, so the count starts from what it has answered so far. Each
        // case adds two answers: the derivation parameters and the login.
        const int answered = server.answered();
        server.answer(reply(QStringLiteral("/auth/kdf-params"), 200, kKdfReply));
        server.answer(reply(QStringLiteral("/auth/login"), c.status, c.body, 300));
        type(field(LoginField::email), QStringLiteral("anna@example.org"));
        type(field(LoginField::password), QStringLiteral("not mine"));
        QTest::mouseClick(login.submitButton(), Qt::LeftButton);
        ASSERT_TRUE(login.state().busy());

        // The screen is destroyed while the login answer is still being held back.
        frame.reset();
        ASSERT_TRUE(waitUntil([&] { return server.answered() >= answered + 2; }));
        // An answer sent is not yet an answer handled. The pause lets the reply reach the
        // abandoned task before the checks.
        QTest::qWait(50);
        EXPECT_FALSE(store.current().has_value());
        EXPECT_EQ(store.readSessionEndReason(), SessionEnd::none);
        // A late failure could still surface as a snack bar in some other window, so all top-level
        // windows are searched.
        for (QWidget *window : QApplication::topLevelWidgets())
            EXPECT_EQ(window->findChild<SnackBar *>(), nullptr);
    }
}

TEST_F(LoginScreenTest, EveryFailureShowsARussianTextNeverNothing)
{
    // One scripted refusal, the mode it happens in and the text the user must read.
    struct Case
    {
        const char *name;
        bool registration;
        kiveta::testing::CannedAnswer answer;
        QString expected;
    };
    // The cases cover each source of the text: the server's message, a list of messages joined
    // line by line, a text made from the status when the body has no message, and the fallback for
    // a blank one. The 401 in registration must not turn into the wrong password text.
    const std::vector<Case> cases = {
        {"401 in registration", true,
         reply(QStringLiteral("/auth/register"), 401, R"({"message":"Сеанс не принят"})"),
         QStringLiteral("Сеанс не принят")},
        {"taken nick", true,
         reply(QStringLiteral("/auth/register"), 409,
               R"({"error":"username_taken","message":"Этот ник уже занят"})"),
         QStringLiteral("Этот ник уже занят")},
        {"lines of a list", false,
         reply(QStringLiteral("/auth/login"), 400, R"({"message":["первое","второе"]})"),
         QStringLiteral("первое\nвторое")},
        {"no message", false, reply(QStringLiteral("/auth/login"), 500, "{}"),
         QStringLiteral("Сервер ответил ошибкой 500")},
        {"blank message", false, reply(QStringLiteral("/auth/login"), 400, R"({"message":"  "})"),
         LoginScreenState::kNoMessageText},
        {"empty reply", false, reply(QStringLiteral("/auth/login"), 200, ""),
         QStringLiteral("Пустой ответ сервера")},
    };
    // One screen serves all the cases, so each also shows that a failed attempt leaves the form
    // ready for the next.
    LoginScreen &login = open();
    for (const Case &c : cases) {
        // The screen opens in sign-in mode, so this switches before the first case and again
        // before the third.
        if (login.state().registering() != c.registration)
            login.state().toggleMode();
        if (c.registration) {
            fillRegistration();
        } else {
            type(field(LoginField::email), QStringLiteral("anna@example.org"));
            type(field(LoginField::password), QStringLiteral("pw"));
            server.answer(reply(QStringLiteral("/auth/kdf-params"), 200, kKdfReply));
        }
        server.answer(c.answer);
        QTest::keyClick(field(LoginField::password)->lineEdit(), Qt::Key_Return);
        // The click of the Return key already cleared the previous error inside submit(), so this
        // wait cannot be satisfied by the text of the case before.
        ASSERT_TRUE(waitUntil([&] { return login.state().errorText().has_value(); })) << c.name;
        EXPECT_EQ(login.state().errorText(), c.expected) << c.name;
        // Needs no wait of its own: the text is set and the busy flag cleared without a pause
        // between them.
        EXPECT_FALSE(login.state().busy());
        EXPECT_FALSE(store.current()) << c.name;
    }
}

TEST_F(LoginScreenTest, WithoutAServerOrWithAFailingCoreTheUserStillReadsWhy)
{
    {
        // Nothing listens on the discard port of the loopback host.
        ApiClient offline(store, QUrl(QStringLiteral("http://127.0.0.1:9/api")));
        AuthApi offlineApi(offline);
        AccountAuth offlineAuth(offlineApi, store, preferences, kiveta::testing::sodiumKeys());
        // The state is used without a widget here, since the rules under test do not depend on
        // one.
        LoginScreenState state(offlineAuth, store);
        state.setText(LoginField::email, QStringLiteral("anna@example.org"));
        state.setText(LoginField::password, QStringLiteral("pw"));
        // A lost connection reaches submit() as an ApiException with a text of its own, so the
        // task ends normally and does not throw.
        runTask(state.submit());
        EXPECT_EQ(state.errorText(), QStringLiteral("Нет связи с сервером"));
    }
    LoginScreen &login = open(failingKeys());
    server.answer(reply(QStringLiteral("/auth/kdf-params"), 200, kKdfReply));
    login.state().setText(LoginField::email, QStringLiteral("anna@example.org"));
    login.state().setText(LoginField::password, QStringLiteral("pw"));
    // submit() shows the local failure text, clears the busy flag and only then rethrows, so the
    // checks after this line see a finished state.
    EXPECT_THROW(runTask(login.state().submit()), CoreError)
        << "the failure still reaches the diagnostics";
    EXPECT_EQ(login.state().errorText(), LoginScreenState::kLocalFailureText);
    EXPECT_FALSE(login.state().busy());
    // The keys are derived before the login request is made, so a failed derivation leaves the
    // count at zero.
    EXPECT_EQ(server.count("POST", QStringLiteral("/auth/login")), 0);
}

TEST_F(LoginScreenTest,
       RegistrationSendsTrimmedAddressAndNameThePasswordAsTypedAndTheNormalisedNick)
{
    LoginScreen &login = open();
    // Gives the successful registration a stored reason to remove. The screen is already open and
    // has read the store, so its notice is not involved.
    runTask(preferences.setString(QStringLiteral("session_end_reason"), QStringLiteral("expired")));
    QTest::mouseClick(login.switchButton(), Qt::LeftButton);
    fillRegistration();
    server.answer(reply(QStringLiteral("/auth/register"), 201, kSessionReply));
    QTest::mouseClick(login.submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return store.current().has_value(); }));
    // The session is stored while submit() is still running, and the reason is cleared after that.
    // Waiting for the session alone would be too early for the reason check below.
    ASSERT_TRUE(waitUntil([&] { return !login.state().busy(); }));

    // Registration was the last request sent, so its body is at the back of the list.
    const auto body = nlohmann::json::parse(server.requests().back().body.toStdString());
    EXPECT_EQ(body["email"], "anna@example.org");
    EXPECT_EQ(QString::fromStdString(body["displayName"]), QStringLiteral("Анна 🏔"));
    EXPECT_EQ(body["username"], "anna_k");
    ASSERT_EQ(derivations.size(), 1);
    // The derivation gets the password with its outer spaces, exactly as it was typed. Trimming it
    // would give other keys than the user's text does.
    EXPECT_EQ(derivations[0].password, QStringLiteral(" ") + kStrongPassword + QStringLiteral(" "));
    EXPECT_FALSE(login.state().errorText());
    EXPECT_EQ(store.readSessionEndReason(), SessionEnd::none) << "a success removes the reason";
    EXPECT_EQ(store.current()->userId, QStringLiteral("u1"));
}

TEST_F(LoginScreenTest, InvalidInputSendsNothingAndEachFieldShowsItsMessage)
{
    LoginScreen &login = open();
    // Return in an empty form runs the same submission as the button.
    QTest::keyClick(field(LoginField::email)->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(field(LoginField::email)->message(), QStringLiteral("Похоже, это не адрес почты"));
    EXPECT_EQ(field(LoginField::password)->message(), QStringLiteral("Введите пароль"));
    EXPECT_EQ(QApplication::focusWidget(), field(LoginField::email)->lineEdit())
        << "the first field to correct takes the focus";

    QTest::mouseClick(login.switchButton(), Qt::LeftButton);
    type(field(LoginField::email), QStringLiteral("anna@example.org"));
    type(field(LoginField::password), QStringLiteral("qwertyuiopas"));
    // Differs from the password only in the case of the last letter, so the comparison has to
    // respect case.
    type(field(LoginField::repeatPassword), QStringLiteral("qwertyuiopaS"));
    // Starts with a digit, which the nick rule does not allow. The name is left empty on purpose
    // and must show its own message.
    type(field(LoginField::nick), QStringLiteral("1anna"));
    QTest::mouseClick(login.submitButton(), Qt::LeftButton);
    EXPECT_FALSE(login.state().busy());
    // The address is valid now, so the message from the first attempt has to be gone.
    EXPECT_EQ(field(LoginField::email)->message(), std::nullopt);
    EXPECT_EQ(field(LoginField::password)->message(), QStringLiteral("Это подряд идущие клавиши"));
    EXPECT_EQ(field(LoginField::repeatPassword)->message(), QStringLiteral("Пароли не совпадают"));
    EXPECT_EQ(field(LoginField::displayName)->message(), QStringLiteral("Как к вам обращаться?"));
    EXPECT_EQ(field(LoginField::nick)->message(),
              QStringLiteral("Латиница, цифры и _, 3–32 символа, начиная с буквы"));
    // Covers both attempts: neither the empty sign-in form nor the wrong registration reached the
    // network.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(LoginScreenTest, SwitchingModesClearsOnlyTheRepeatedPasswordAndHidesThePassword)
{
    LoginScreen &login = open();
    EXPECT_EQ(login.submitButton()->text(), QStringLiteral("Войти"));
    EXPECT_EQ(login.switchButton()->text(), QStringLiteral("Создать"));
    EXPECT_FALSE(field(LoginField::nick)->isVisible());
    QTest::mouseClick(login.switchButton(), Qt::LeftButton);
    fillRegistration();
    EXPECT_EQ(login.submitButton()->text(), QStringLiteral("Зарегистрироваться"));
    EXPECT_TRUE(field(LoginField::nick)->isVisible());
    EXPECT_EQ(field(LoginField::nick)->lineEdit()->text(), QStringLiteral(" @Anna_K"));

    // The eye button belongs to the first password field, yet the repeated password must follow it
    // as well.
    QTest::mouseClick(login.visibilityButton(), Qt::LeftButton);
    EXPECT_EQ(field(LoginField::repeatPassword)->lineEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(login.visibilityButton()->toolTip(), QStringLiteral("Скрыть пароль"));
    // Two clicks lead back to registration, where all five fields are visible again and can be
    // compared with what was typed before.
    QTest::mouseClick(login.switchButton(), Qt::LeftButton);
    QTest::mouseClick(login.switchButton(), Qt::LeftButton);

    EXPECT_TRUE(field(LoginField::repeatPassword)->lineEdit()->text().isEmpty());
    // The outer spaces are still there, because trimming happens on the copies that submit() sends
    // and not in the field.
    EXPECT_EQ(field(LoginField::email)->lineEdit()->text(), QStringLiteral("  anna@example.org "));
    EXPECT_EQ(field(LoginField::displayName)->lineEdit()->text(),
              QStringLiteral("  Анна 🏔 "));
    EXPECT_EQ(field(LoginField::nick)->lineEdit()->text(), QStringLiteral(" @Anna_K"));
    EXPECT_EQ(field(LoginField::password)->lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(login.visibilityButton()->toolTip(), QStringLiteral("Показать пароль"));
}

TEST_F(LoginScreenTest, TabRunsThroughTheFieldsToTheButtonAndEnterSubmits)
{
    LoginScreen &login = open();
    QTest::mouseClick(login.switchButton(), Qt::LeftButton);
    field(LoginField::email)->lineEdit()->setFocus();
    std::vector<QWidget *> visited = {QApplication::focusWidget()};
    // Six steps from the email field visit the other four fields, the button and the mode switch.
    // The eye button is absent from the expected list, as it takes no focus.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    const std::vector<QWidget *> expected = {field(LoginField::email)->lineEdit(),
                                             field(LoginField::password)->lineEdit(),
                                             field(LoginField::repeatPassword)->lineEdit(),
                                             field(LoginField::displayName)->lineEdit(),
                                             field(LoginField::nick)->lineEdit(),
                                             login.submitButton(),
                                             login.switchButton()};
    EXPECT_EQ(visited, expected);

    fillRegistration();
    server.answer(reply(QStringLiteral("/auth/register"), 201, kSessionReply));
    // Key_Enter is the key of the number pad; other tests press Key_Return. QLineEdit reports both
    // through returnPressed.
    QTest::keyClick(field(LoginField::nick)->lineEdit(), Qt::Key_Enter);
    EXPECT_TRUE(login.state().busy());
    ASSERT_TRUE(waitUntil([&] { return store.current().has_value(); }));
}

TEST_F(LoginScreenTest, AnAssistiveToolFindsTheFieldsByNameReadsTheirErrorsAndSignsIn)
{
    LoginScreen &login = open();
    QWidget *window = frame.get();
    // An empty list means that no control was found without an accessible name; a failure prints
    // the ones that lack it.
    EXPECT_EQ(unnamedControls(window), std::vector<std::string>());
    QAccessibleInterface *signIn =
        findAccessible(window, QAccessible::Button, QStringLiteral("Войти"));
    QAccessibleInterface *email =
        findAccessible(window, QAccessible::EditableText, QStringLiteral("Email"));
    QAccessibleInterface *password =
        findAccessible(window, QAccessible::EditableText, QStringLiteral("Пароль"));
    ASSERT_TRUE(signIn && email && password);
    const QAccessibleInterface *modeSwitch =
        findAccessible(window, QAccessible::Button, QStringLiteral("Создать"));
    ASSERT_TRUE(modeSwitch);
    // The button's name alone says "Создать"; the question beside it is what tells a listener that
    // it changes the form.
    EXPECT_EQ(modeSwitch->text(QAccessible::Description), QStringLiteral("Ещё нет аккаунта?"));
    EXPECT_TRUE(findAccessible(window, QAccessible::Button, QStringLiteral("Показать пароль")));

    pressAccessible(signIn);
    // The press may be carried out later by the event loop, so the result is awaited.
    ASSERT_TRUE(waitUntil([&] {
        return email->text(QAccessible::Description) ==
               QStringLiteral("Похоже, это не адрес почты");
    }));
    EXPECT_EQ(password->text(QAccessible::Description), QStringLiteral("Введите пароль"));

    server.answer(reply(QStringLiteral("/auth/kdf-params"), 200, kKdfReply));
    // The answer carries no message at all. The wrong password text must appear all the same, as
    // it depends on the status.
    server.answer(reply(QStringLiteral("/auth/login"), 401, R"({"error":"bad_credentials"})"));
    // The two fields are filled in different ways, and neither sends key events. The state still
    // hears of it, because the screen listens to textChanged.
    replaceAccessibleText(email, QStringLiteral("anna@example.org"));
    password->setText(QAccessible::Value, QStringLiteral("not mine"));
    EXPECT_EQ(login.state().text(LoginField::email), QStringLiteral("anna@example.org"));
    EXPECT_EQ(login.state().text(LoginField::password), QStringLiteral("not mine"));
    pressAccessible(signIn);
    ASSERT_TRUE(waitUntil([&] { return login.state().errorText().has_value(); }));
    EXPECT_EQ(login.state().errorText(), LoginScreenState::kWrongPasswordText);
    EXPECT_EQ(server.count("POST", QStringLiteral("/auth/login")), 1);
    // The new validation removed the old message, and the email field has no helper text that
    // could take its place.
    EXPECT_EQ(email->text(QAccessible::Description), QString()) << "the address was seen as valid";
    EXPECT_TRUE(
        findAccessible(window, QAccessible::AlertMessage, LoginScreenState::kWrongPasswordText))
        << "the failure is announced as an alert";
}

TEST_F(LoginScreenTest, TextPlacedThroughAnyAccessibleWayReachesTheStateAndRegisters)
{
    using Place = std::function<void(QAccessibleInterface *, const QString &)>;
    // Three ways for a tool to put text into a field. Each has to end in textChanged, or the form
    // would show a text that the state does not know.
    const std::vector<std::pair<const char *, Place>> ways = {
        {"replace the whole text", &replaceAccessibleText},
        {"delete, then insert",
         [](QAccessibleInterface *field, const QString &text) {
             // The whole range is deleted first, so the insertion at position zero gives exactly
             // the new text.
             field->editableTextInterface()->deleteText(0,
                                                        field->textInterface()->characterCount());
             field->editableTextInterface()->insertText(0, text);
         }},
        {"set the value", [](QAccessibleInterface *field,
                             const QString &text) { field->setText(QAccessible::Value, text); }},
    };
    const std::vector<std::pair<LoginField, QString>> fields = {
        {LoginField::email, QStringLiteral("Email")},
        {LoginField::password, QStringLiteral("Пароль")},
        {LoginField::repeatPassword, QStringLiteral("Повторите пароль")},
        {LoginField::displayName, QStringLiteral("Имя")},
        {LoginField::nick, QStringLiteral("Ник")},
    };
    LoginScreen &login = open();
    QWidget *window = frame.get();
    pressAccessible(findAccessible(window, QAccessible::Button, QStringLiteral("Создать")));
    // The mode has to change before the search for the register button, whose label exists only in
    // registration.
    ASSERT_TRUE(waitUntil([&] { return login.state().registering(); }));
    EXPECT_EQ(unnamedControls(window), std::vector<std::string>());
    QAccessibleInterface *registerButton =
        findAccessible(window, QAccessible::Button, QStringLiteral("Зарегистрироваться"));
    ASSERT_TRUE(registerButton);
    EXPECT_EQ(findAccessible(window, QAccessible::EditableText, QStringLiteral("Ник"))
                  ->text(QAccessible::Description),
              QStringLiteral("По нему вас смогут найти"))
        << "without an error the helper under the field describes it";

    for (const auto &[way, place] : ways) {
        for (const auto &[which, name] : fields) {
            QAccessibleInterface *field = findAccessible(window, QAccessible::EditableText, name);
            ASSERT_TRUE(field) << name.toStdString();
            // The way and the field name make each of the fifteen texts different, so a value left
            // from an earlier round cannot pass for the new one. The emoji takes two UTF-16 units
            // and shows whether a pair is ever split.
            const QString text = QString::fromUtf8(way) + QStringLiteral(" 🏔 ") + name;
            place(field, text);
            // Compared as standard strings, so a failure prints readable text.
            EXPECT_EQ(login.state().text(which).toStdString(), text.toStdString()) << way;
        }
    }

    // The texts placed above were only markers, so valid values replace them before the form is
    // sent.
    const std::vector<std::pair<QString, QString>> registration = {
        {QStringLiteral("Email"), QStringLiteral("anna@example.org")},
        {QStringLiteral("Пароль"), kStrongPassword},
        {QStringLiteral("Повторите пароль"), kStrongPassword},
        {QStringLiteral("Имя"), QStringLiteral("Анна")},
        {QStringLiteral("Ник"), QStringLiteral("anna_k")},
    };
    for (const auto &[name, text] : registration)
        replaceAccessibleText(findAccessible(window, QAccessible::EditableText, name), text);
    server.answer(reply(QStringLiteral("/auth/register"), 201, kSessionReply));
    pressAccessible(registerButton);
    ASSERT_TRUE(waitUntil([&] { return store.current().has_value(); }));
    const auto body = nlohmann::json::parse(server.requests().back().body.toStdString());
    EXPECT_EQ(body["email"], "anna@example.org");
    EXPECT_EQ(body["username"], "anna_k");
}

TEST_F(LoginScreenTest, HostileInputInEveryFieldIsHandled)
{
    LoginScreen &login = open();
    QTest::mouseClick(login.switchButton(), Qt::LeftButton);
    // Mixes a null character, control characters, line breaks, a change of writing direction, a
    // joined emoji, a letter outside the basic plane and a noncharacter. One piece has 19 UTF-16
    // units, so 5000 of them make 95,000, more than the 32,767 a QLineEdit holds by default.
    const QString hostile =
        QStringLiteral("\u0000\u0007\t\r\n\u202E😀👨‍👩‍👧\U0001D400\uFFFF")
            .repeated(5000);
    for (LoginField which : login.state().visibleFields()) {
        field(which)->lineEdit()->setFocus();
        // insert() works like a paste: the line edit applies its own limits to the text before the
        // state hears of it.
        field(which)->lineEdit()->insert(hostile);
        login.state().setText(which, field(which)->lineEdit()->text());
    }
    server.answer(
        reply(QStringLiteral("/auth/register"), 400, R"({"message":"\"username\" must match"})"));
    QTest::mouseClick(login.submitButton(), Qt::LeftButton);
    // The nick fails its check, so the click ends in validation and the screen is idle as soon as
    // it returns.
    EXPECT_FALSE(login.state().busy());
    EXPECT_TRUE(field(LoginField::nick)->message().has_value());
    EXPECT_EQ(field(LoginField::password)->message(), std::nullopt)
        << "a long enough password of varied characters passes";
    // Draws the form at once with the long texts in place, since layout and text shaping have to
    // cope with them too.
    login.repaint();
}

TEST_F(LoginScreenTest, TheNoticeTellsWhyTheLastSessionEndedUntilDismissed)
{
    // Stored before the screen opens, because the screen reads the reason while it is being built.
    runTask(preferences.setString(QStringLiteral("session_end_reason"), QStringLiteral("expired")));
    LoginScreen &login = open();
    ASSERT_TRUE(login.notice()->isVisible());
    EXPECT_EQ(login.notice()->title(), QStringLiteral("Сеанс закончился"));
    EXPECT_TRUE(login.notice()->explanation().contains(
        QStringLiteral("если компьютер долго был без сети")));
    EXPECT_EQ(login.notice()->closeButton()->toolTip(), QStringLiteral("Понятно"));
    EXPECT_EQ(login.versionLabel()->text(),
              QStringLiteral("Версия %1 (%2)")
                  .arg(QStringLiteral(KIVETA_VERSION), QStringLiteral(KIVETA_BUILD_NUMBER)));

    QTest::mouseClick(login.notice()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(login.notice()->isVisible());
    // The click hides the notice at once, but the stored reason is cleared in the background. The
    // pending writes have to finish before the store is read again.
    runTask(preferences.drained());
    EXPECT_EQ(store.readSessionEndReason(), SessionEnd::none);

    EXPECT_EQ(sessionEndTexts(SessionEnd::evictedByOtherDevice).title,
              QStringLiteral("Вход с другого устройства"));
    // A stored word that the program does not know must count as no reason, so that no notice
    // appears.
    runTask(preferences.setString(QStringLiteral("session_end_reason"), QStringLiteral("someday")));
    LoginScreenState unknown(*auth, store);
    unknown.load();
    EXPECT_EQ(unknown.sessionEndReason(), SessionEnd::none);
}

// The application's own wiring: the services bundle over the built native core, whose argon2id
// and signing keys the backend checks.
TEST(LoginScreenBackendTest, RegistersThenSignsInAgainstTheRealBackend)
{
    kiveta::testing::startNativeCoreOnce();
    kiveta::testing::BackendFixture backend;
    kiveta::testing::TempAppFolders folders;
    Preferences preferences(QDir(folders.root()).filePath(QStringLiteral("prefs.json")));
    SecureStorage storage(QStringLiteral("kiveta-test-login-backend"));
    SessionStore store(storage, preferences);
    ApiClient client(store, backend.baseUrl());
    AppServices services(client, store, preferences, nativeCoreKeys());
    // The last five digits of the millisecond clock keep repeated runs from asking for the same
    // nick. A clock ending in 12345 gives "anna_12345", ten characters, well inside the limit of
    // 32.
    const QString nick =
        QStringLiteral("anna_") + QString::number(QDateTime::currentMSecsSinceEpoch() % 100000);
    {
        // This screen is never shown; the state works without a visible window. The block ends its
        // life before the second screen signs in.
        LoginScreen screen(services.accountAuth, store);
        LoginScreenState &state = screen.state();
        state.toggleMode();
        state.setText(LoginField::email,
                      QStringLiteral(" ") + nick + QStringLiteral("@example.org"));
        state.setText(LoginField::password, kStrongPassword);
        state.setText(LoginField::repeatPassword, kStrongPassword);
        state.setText(LoginField::displayName, QStringLiteral("Анна"));
        // The sign and the capitals must be removed before sending, or the backend would see
        // another nick than the one intended.
        state.setText(LoginField::nick, QStringLiteral("@") + nick.toUpper());
        runTask(state.submit());
        // The text after the check is evaluated only on failure, which is when the optional has a
        // value to read.
        EXPECT_FALSE(state.errorText()) << state.errorText()->toStdString();
        ASSERT_TRUE(store.current());
    }
    const QString userId = store.current()->userId;
    // Drops the local session, so that the store is empty before the wrong password is tried and a
    // session found later can only come from the new sign-in.
    runTask(store.clear());

    LoginScreen screen(services.accountAuth, store);
    screen.state().setText(LoginField::email, nick + QStringLiteral("@example.org"));
    // One extra letter is enough to derive other keys, and the real backend has to answer with a
    // 401.
    screen.state().setText(LoginField::password, kStrongPassword + QStringLiteral("x"));
    runTask(screen.state().submit());
    EXPECT_EQ(screen.state().errorText(), LoginScreenState::kWrongPasswordText);
    EXPECT_FALSE(store.current());

    screen.state().setText(LoginField::password, kStrongPassword);
    runTask(screen.state().submit());
    ASSERT_TRUE(store.current());
    // The same user id shows that the sign-in found the account registered above and did not make
    // another one.
    EXPECT_EQ(store.current()->userId, userId);
    // The storage name is fixed in this test, so an entry left behind would be found by the next
    // run.
    runTask(storage.remove(SessionStore::kEntry));
}

TEST(EntryScreensLookTest, SignInRegistrationAndGateInEveryThemeAtBothScales)
{
    // Pinned families keep the pictures comparable from run to run.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), style::kBase.text.body));
    kiveta::testing::TempAppFolders folders;
    Preferences preferences(QDir(folders.root()).filePath(QStringLiteral("prefs.json")));
    SessionStore store(SecureStorage(QStringLiteral("kiveta-test-look")), preferences);
    kiveta::testing::CannedHttpServer server;
    ApiClient client(store, server.baseUrl());
    AuthApi authApi(client);
    AccountAuth auth(authApi, store, preferences, kiveta::testing::sodiumKeys());
    // The palette belongs to the whole application, so it is put back at the end for the tests
    // that follow.
    const QPalette previous = QApplication::palette();
    const std::vector<std::pair<ThemeFamily, bool>> variants = {{ThemeFamily::standard, false},
                                                                {ThemeFamily::standard, true},
                                                                {ThemeFamily::nord, false},
                                                                {ThemeFamily::nord, true}};
    for (const auto &[family, dark] : variants) {
        // Set before the screens are made, because build() reads the colour of the version line
        // from the palette.
        QApplication::setPalette(AppPalette::variant(family, dark).toQPalette());
        const QString theme =
            QString(family == ThemeFamily::nord ? QStringLiteral("nord_") : QString()) +
            (dark ? QStringLiteral("dark") : QStringLiteral("light"));
        // Stored anew for each variant, as the registration screen further down dismisses the
        // reason and so clears it.
        runTask(
            preferences.setString(QStringLiteral("session_end_reason"), QStringLiteral("expired")));
        auto *signIn = new LoginScreen(auth, store);
        ResponsivePageFrame signInFrame(signIn);
        signInFrame.resize(1280, 720);
        signInFrame.show();
        signIn->state().setText(LoginField::email, QStringLiteral("anna@example.org"));
        server.answer(reply(QStringLiteral("/auth/kdf-params"), 200, kKdfReply));
        // The refusal is wanted here: it puts the error box into the sign-in picture together with
        // the notice.
        server.answer(reply(QStringLiteral("/auth/login"), 401, R"({"message":"нет"})"));
        signIn->state().setText(LoginField::password, QStringLiteral("пароль"));
        // Waits for the whole submission, so the picture shows the final state and not the busy
        // one.
        runTask(signIn->state().submit());
        ASSERT_TRUE(signIn->errorBox()->isVisible());

        auto *registration = new LoginScreen(auth, store);
        ResponsivePageFrame registrationFrame(registration);
        registrationFrame.resize(1280, 720);
        registrationFrame.show();
        // The reason is still stored when this screen opens. Dismissing it gives a registration
        // picture without the notice.
        registration->state().dismissSessionEnd();
        registration->state().toggleMode();
        registration->state().setText(LoginField::email, QStringLiteral("anna@example.org"));
        registration->state().setText(LoginField::password, QStringLiteral("короткий"));
        registration->state().setText(LoginField::displayName,
                                      QStringLiteral("Анна 🏔 в пути ❤️"));
        registration->state().setText(LoginField::nick, QStringLiteral("Anna"));
        // Validation alone fills in the messages beside the fields and sends no request, so no
        // answer has to be queued.
        registration->state().validate();

        ResponsivePageFrame gateFrame(new KeyStoreGate(store));
        gateFrame.resize(1280, 720);
        gateFrame.show();
        // Layout requests (the scroll bars among them) settle in the event loop, as on screen.
        QCoreApplication::processEvents();
        // Three screens at two scales give six pictures for each variant and 24 in all. A name
        // ends, for example, in "_nord_dark_x2".
        for (qreal scale : {1.0, 2.0}) {
            const QString suffix = QStringLiteral("_%1_x%2").arg(theme).arg(int(scale));
            kiveta::testing::saveScreenshot(&signInFrame, QStringLiteral("sign_in") + suffix,
                                            scale);
            kiveta::testing::saveScreenshot(&registrationFrame,
                                            QStringLiteral("registration") + suffix, scale);
            kiveta::testing::saveScreenshot(&gateFrame, QStringLiteral("key_store_gate") + suffix,
                                            scale);
        }
        // The dismissal above still writes in the background. It has to finish before the next
        // round stores the reason again, or the late removal could wipe the new value.
        runTask(preferences.drained());
    }
    QApplication::setPalette(previous);
}
