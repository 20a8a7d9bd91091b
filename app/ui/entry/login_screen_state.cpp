/*
 * Holds the form's data and rules apart from its widgets. Changes made through its methods end in
 * the changed signal, from which a view reads everything again. A submission validates the visible
 * fields, marks the state busy, waits for AccountAuth and turns a failure into a text for the
 * user. While it is busy, a second submission, a switch of mode and the password toggle are
 * ignored. The state may be destroyed during the wait, so submit() works on copies and checks its
 * mark before it touches members again.
 */
#include "app/ui/entry/login_screen_state.h"

#include "app/core/app_exceptions.h"
#include "app/core/build_info.h"
#include "app/core/guarded_task.h"
#include "app/server/account_auth.h"
#include "app/server/session_store.h"
#include "app/ui/entry/password_strength.h"

namespace kiveta {

// Without the password reset screen in this build there is no "Забыли пароль?" to point to.
const QString LoginScreenState::kWrongPasswordText =
    QStringLiteral("Пароль не подошёл. Проверьте адрес почты и пароль.");
const QString LoginScreenState::kLocalFailureText = QStringLiteral(
    "Не получилось подготовить ключи на этом компьютере. Попробуйте ещё раз; если не "
    "поможет — перезапустите Kiveta.");
const QString LoginScreenState::kNoMessageText =
    QStringLiteral("Сервер отказал, не объяснив почему. Попробуйте ещё раз.");

LoginScreenState::LoginScreenState(AccountAuth &auth, SessionStore &sessionStore, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_sessionStore(sessionStore)
{}

void LoginScreenState::load()
{
    m_version = appVersion();
    m_buildNumber = appBuildNumber();
    // The reason is only read here. It stays in the store until it is dismissed or a submission
    // succeeds.
    m_sessionEndReason = m_sessionStore.readSessionEndReason();
    emit changed();
}

QString LoginScreenState::versionLine() const
{
    // Before load() there is no version, and an empty line is better than a label with empty
    // brackets.
    if (m_version.isEmpty())
        return QString();
    return QStringLiteral("Версия ") + m_version + QStringLiteral(" (") + m_buildNumber +
           QLatin1Char(')');
}

std::vector<LoginField> LoginScreenState::visibleFields() const
{
    if (registering())
        return {LoginField::email, LoginField::password, LoginField::repeatPassword,
                LoginField::displayName, LoginField::nick};
    return {LoginField::email, LoginField::password};
}

void LoginScreenState::setText(LoginField field, const QString &text)
{
    if (m_texts[index(field)] == text)
        return;
    // The field's message is left alone, so an error stays beside it until the next validation or
    // switch of mode.
    m_texts[index(field)] = text;
    emit changed();
}

QString LoginScreenState::subtitle() const
{
    return registering() ? QStringLiteral("Немного о вас — и можно начинать")
                         : QStringLiteral("Сообщения, которые читаете только вы и собеседник");
}

QString LoginScreenState::submitLabel() const
{
    return registering() ? QStringLiteral("Зарегистрироваться") : QStringLiteral("Войти");
}

QString LoginScreenState::switchPrompt() const
{
    return registering() ? QStringLiteral("Уже есть аккаунт?")
                         : QStringLiteral("Ещё нет аккаунта?");
}

QString LoginScreenState::switchLabel() const
{
    return registering() ? QStringLiteral("Войти") : QStringLiteral("Создать");
}

void LoginScreenState::toggleMode()
{
    if (m_busy)
        return;
    m_mode = registering() ? LoginMode::login : LoginMode::register_;
    // The other texts stay, so an address typed in one mode serves in the other.
    m_texts[index(LoginField::repeatPassword)].clear();
    m_passwordShown = false;
    m_errorText.reset();
    // The validators differ between the modes; old messages would describe the other form.
    m_messages = {};
    emit changed();
}

void LoginScreenState::togglePasswordShown()
{
    if (m_busy)
        return;
    m_passwordShown = !m_passwordShown;
    emit changed();
}

void LoginScreenState::dismissSessionEnd()
{
    m_sessionEndReason = SessionEnd::none;
    emit changed();
    // The notice is gone from the view at once; the stored reason is cleared by a task that this
    // method does not wait for.
    spawnGuarded(m_sessionStore.clearSessionEndReason());
}

FieldMessage LoginScreenState::check(LoginField field) const
{
    const QString &value = text(field);
    switch (field) {
    case LoginField::email:
        return validateEmail(value);
    case LoginField::password:
        // Strength matters only while a password is being chosen. An existing one must be accepted
        // at sign-in even if it would be too weak for a new account.
        return registering() ? passwordWeakness(value) : validateLoginPassword(value);
    case LoginField::repeatPassword:
        return validateRepeatPassword(value, text(LoginField::password));
    case LoginField::displayName:
        return validateDisplayName(value);
    case LoginField::nick:
        return validateUsername(value);
    }
    return std::nullopt;
}

bool LoginScreenState::validate()
{
    m_messages = {};
    bool passed = true;
    for (LoginField field : visibleFields()) {
        // The loop goes on after a failure, so all wrong fields show their messages together.
        m_messages[index(field)] = check(field);
        passed = passed && !m_messages[index(field)];
    }
    emit changed();
    return passed;
}

void LoginScreenState::setBusy(bool busy)
{
    m_busy = busy;
    emit changed();
}

QCoro::Task<void> LoginScreenState::submit()
{
    // The busy check comes first, so a repeated call does not even redo the messages.
    if (m_busy || !validate())
        co_return;
    m_errorText.reset();
    setBusy(true);
    // After a wait the mark tells whether the state still exists; if it tests false, no member may
    // be used.
    const ScreenLifetime::Mark mark = m_life.mark();
    // The store outlives the screen; the reason is cleared even when the screen has gone.
    SessionStore &store = m_sessionStore;
    // The mode and the texts are copied before the wait, because their members can change or
    // vanish during it.
    const bool registration = registering();
    // Surrounding white space is dropped everywhere but in the password, which goes as typed.
    const QString email = text(LoginField::email).trimmed();
    const QString password = text(LoginField::password);
    const QString displayName = text(LoginField::displayName).trimmed();
    const QString username = normalizeUsername(text(LoginField::nick));
    std::optional<ApiException> refusal;
    std::exception_ptr failure;
    try {
        if (registration)
            co_await m_auth.registerAccount(displayName, email, password, username);
        else
            co_await m_auth.signIn(email, password);
    } catch (const ApiException &error) {
        // A catch block cannot contain co_await, so the failure is kept here and handled after the
        // try.
        refusal.emplace(error);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!refusal && !failure)
        co_await store.clearSessionEndReason();
    if (!mark)
        co_return;
    if (refusal) {
        // A 401 means a wrong address or password only at sign-in; in registration the server's
        // own text is shown.
        if (!registration && refusal->status == 401)
            m_errorText = kWrongPasswordText;
        else
            m_errorText = refusal->message.trimmed().isEmpty() ? kNoMessageText : refusal->message;
    } else if (failure) {
        m_errorText = kLocalFailureText;
    }
    // Comes before the rethrow, so the form is usable again, with its error shown, when the caller
    // gets the exception.
    setBusy(false);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kiveta
