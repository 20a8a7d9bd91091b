#pragma once
// The settings section: its bar with the one menu item "Выйти", and below it what this
// computer's session runs.

#include <QWidget>

class QAction;

namespace kiveta {

class HomeAppBar;
class SessionCard;

class SettingsSection : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsSection(QWidget *parent = nullptr);

    HomeAppBar *appBar() const { return m_bar; }
    SessionCard *session() const { return m_session; }
    QAction *signOutAction() const { return m_signOut; }

private:
    HomeAppBar *m_bar;
    SessionCard *m_session;
    QAction *m_signOut;
};

} // namespace kiveta
