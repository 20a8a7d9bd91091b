#pragma once
// One running copy per user session: an exclusive lock on a file in the user's runtime folder,
// and a local socket (reachable by the same user only) through which a second start hands the
// first its links and asks it to bring its window forward. Plain sockets of the system, watched
// by the event loop, so the host needs no network library to start.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;

namespace kiveta::host {

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // The folder defaults to "<runtime folder>/kiveta".
    explicit SingleInstance(QString folder = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True for the first instance, which then listens for later starts.
    bool claim();
    // Hands the running instance the links this start was given and asks it to come forward;
    // false when none answered. A link with a line break in it is not passed on.
    bool notifyRunning(const QStringList &links = {}, int timeoutMs = 2000);

signals:
    void linkReceived(const QString &link);
    void activationRequested();

private:
    class Peer;

    QByteArray socketPath() const;
    void listen();
    void acceptPeers();
    void readRequest(Peer *peer);

    QString m_folder;
    int m_lockFd = -1;
    int m_listenFd = -1;
    QSocketNotifier *m_listening = nullptr;
};

} // namespace kiveta::host
