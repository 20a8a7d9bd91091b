#pragma once
// The logic of the sign-in and registration screen: mode, field texts and their messages, the
// running submission and its failure text, the session-end reason and the version line. The
// screen widget only shows it.

#include "app/core/app_enums.h"
#include "app/ui/entry/input_validation.h"
#include "app/ui/widgets/screen_lifetime.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <array>

namespace kiveta {

class AccountAuth;
class SessionStore;

enum class LoginField { email, password, repeatPassword, displayName, nick };

class LoginScreenState : public QObject
{
    Q_OBJECT
public:
    LoginScreenState(AccountAuth &auth, SessionStore &sessionStore, QObject *parent = nullptr);

    // Fills in the version and the stored session-end reason.
    void load();

    LoginMode mode() const { return m_mode; }
    bool registering() const { return m_mode == LoginMode::register_; }
    bool passwordShown() const { return m_passwordShown; }
    bool busy() const { return m_busy; }
    SessionEnd sessionEndReason() const { return m_sessionEndReason; }
    QString versionLine() const;
    const std::optional<QString> &errorText() const { return m_errorText; }

    // The fields the current mode shows, in form order.
    std::vector<LoginField> visibleFields() const;
    const QString &text(LoginField field) const { return m_texts[index(field)]; }
    void setText(LoginField field, const QString &text);
    const FieldMessage &message(LoginField field) const { return m_messages[index(field)]; }

    QString subtitle() const;
    QString submitLabel() const;
    QString switchPrompt() const;
    QString switchLabel() const;

    void toggleMode();
    void togglePasswordShown();
    void dismissSessionEnd();
    // Runs every validator of the visible fields; true when all pass.
    bool validate();
    // Validates, then signs in or registers. A failure that is not the server's (the native core,
    // for one) shows its own text and passes on to the caller.
    QCoro::Task<void> submit();

    static const QString kWrongPasswordText;
    static const QString kLocalFailureText;
    static const QString kNoMessageText;

signals:
    void changed();

private:
    static std::size_t index(LoginField field) { return static_cast<std::size_t>(field); }
    FieldMessage check(LoginField field) const;
    void setBusy(bool busy);

    AccountAuth &m_auth;
    SessionStore &m_sessionStore;
    LoginMode m_mode = LoginMode::login;
    bool m_passwordShown = false;
    bool m_busy = false;
    SessionEnd m_sessionEndReason = SessionEnd::none;
    QString m_version;
    QString m_buildNumber;
    std::optional<QString> m_errorText;
    std::array<QString, 5> m_texts;
    std::array<FieldMessage, 5> m_messages;
    ScreenLifetime m_life;
};

} // namespace kiveta
