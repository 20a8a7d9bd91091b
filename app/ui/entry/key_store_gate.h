#pragma once
// The screen shown while the secure storage could not be opened: it explains that the messages
// are safe and offers to try again.

#include <QPointer>
#include <QWidget>

namespace kiveta {

class FilledButton;
class SessionStore;

class KeyStoreGate : public QWidget
{
    Q_OBJECT
public:
    explicit KeyStoreGate(SessionStore &sessionStore, QWidget *parent = nullptr);

    bool busy() const { return m_busy; }
    FilledButton *retryButton() const { return m_retry; }
    void retry();

private:
    void setBusy(bool busy);

    SessionStore &m_sessionStore;
    FilledButton *m_retry;
    bool m_busy = false;
};

} // namespace kiveta
