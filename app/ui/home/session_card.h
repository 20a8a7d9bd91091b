#pragma once
// What the signed-in session runs, for the settings section: its state with a coloured mark,
// what it needs from the user, its start steps with their states and times, and a new try after
// a failed start.

#include "app/session/session_status.h"

#include <QString>
#include <QWidget>

class QGridLayout;
class QLabel;
class QPushButton;

namespace kiveta {

class SessionSteps;

// The session as one text (the card's accessible description).
QString describeSession(const QString &accountId, const SessionStatus &status,
                        const SessionSteps &steps);

class SessionCard : public QWidget
{
    Q_OBJECT
public:
    explicit SessionCard(QWidget *parent = nullptr);

    // Retry: the "Повторить" button shows.
    void setSession(const QString &accountId, const SessionStatus &status,
                    const SessionSteps &steps, bool retry);

signals:
    void retryAsked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SessionPhase m_phase = SessionPhase::starting;
    bool m_fromCache = false;
    QLabel *m_state;
    QLabel *m_account;
    QLabel *m_notes;
    QWidget *m_steps;
    QGridLayout *m_stepRows;
    QPushButton *m_retry;
};

} // namespace kiveta
