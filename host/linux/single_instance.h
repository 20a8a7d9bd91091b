#pragma once
// One running copy per user session: an exclusive lock on a file in the user's runtime folder,
// and a local socket (reachable by the same user only) through which a second start asks the
// first to bring its window forward.

#include <QLocalServer>
#include <QObject>
#include <QString>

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
    // Asks the running instance to come forward; false when none answered.
    bool notifyRunning(int timeoutMs = 2000);

signals:
    void activationRequested();

private:
    QString m_folder;
    int m_lockFd = -1;
    QLocalServer m_server;
};

} // namespace kiveta::host
