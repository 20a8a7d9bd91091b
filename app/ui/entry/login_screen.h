#pragma once
// The sign-in and registration screen of a user without a session. It never navigates on
// success: the root replaces it once the session store holds the new session.

#include "app/ui/entry/login_screen_state.h"

#include <QWidget>

#include <map>

class QLabel;

namespace kiveta {

class FilledButton;
class FormField;
class IconButton;
class SessionEndNotice;
class TextButton;

class LoginScreen : public QWidget
{
    Q_OBJECT
public:
    LoginScreen(AccountAuth &auth, SessionStore &sessionStore, QWidget *parent = nullptr);

    LoginScreenState &state() const { return *m_state; }
    FormField *field(LoginField which) const { return m_fields.at(which); }
    IconButton *visibilityButton() const { return m_visibility; }
    FilledButton *submitButton() const { return m_submit; }
    TextButton *switchButton() const { return m_switch; }
    SessionEndNotice *notice() const { return m_notice; }
    QLabel *errorBox() const { return m_error; }
    QLabel *versionLabel() const { return m_version; }

    void submit();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void refresh();
    // The scroll area does not ask wrapped texts for their height; the column is sized here.
    void fitContent();

    LoginScreenState *m_state;
    QWidget *m_content = nullptr;
    QWidget *m_column = nullptr;
    std::map<LoginField, FormField *> m_fields;
    QLabel *m_subtitle = nullptr;
    QLabel *m_version = nullptr;
    SessionEndNotice *m_notice = nullptr;
    IconButton *m_visibility = nullptr;
    QLabel *m_error = nullptr;
    FilledButton *m_submit = nullptr;
    QLabel *m_switchPrompt = nullptr;
    TextButton *m_switch = nullptr;
    bool m_wasBusy = false;
};

} // namespace kiveta
