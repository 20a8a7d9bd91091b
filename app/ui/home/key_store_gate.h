#pragma once
// The screen shown while the secure storage could not be opened: it explains that the messages
// are safe and offers to try again.

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace kiveta {

class SessionStore;

class KeyStoreGate : public QWidget
{
    Q_OBJECT
public:
    explicit KeyStoreGate(SessionStore &sessionStore, QWidget *parent = nullptr);

    bool busy() const { return m_busy; }
    QPushButton *retryButton() const { return m_retry; }
    void retry();

private:
    void setBusy(bool busy);

    SessionStore &m_sessionStore;
    QPushButton *m_retry;
    bool m_busy = false;
};

} // namespace kiveta
