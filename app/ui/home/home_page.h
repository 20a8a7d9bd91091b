#pragma once
// The root's page for a signed-in account until the home screen has its widgets: it runs the
// account's session through the home state and says what is running (the session's state, its
// start steps with their times, what the session needs from the user), and offers sign-out and,
// after a failed start, a new try.

#include "app/core/app_enums.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace kiveta {

class HomeState;
class SessionStatus;
class SessionSteps;

// The page's text for the session as it stands.
QString describeSession(const QString &accountId, const SessionStatus &status,
                        const SessionSteps &steps);

class HomePage : public QWidget
{
    Q_OBJECT
public:
    using LogoutChooser = std::function<QCoro::Task<std::optional<LogoutChoice>>(QWidget *)>;

    // The page takes the state as its child.
    explicit HomePage(HomeState *state, LogoutChooser chooser = {}, QWidget *parent = nullptr);

    HomeState &state() const { return *m_state; }
    QString text() const;
    // What the sign-out button runs: the question, then the sign-out it chose; a failure shows
    // as a notice.
    QCoro::Task<void> signOut();

private:
    void refresh();

    HomeState *m_state;
    LogoutChooser m_chooser;
    QLabel *m_body;
    QPushButton *m_retry;
    QPushButton *m_signOut;
};

} // namespace kiveta
