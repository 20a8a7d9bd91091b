#pragma once
// Opens the desktop's secret service on a worker thread while the toolkit and the application
// libraries load: libsecret, its bus connection and its encrypted session are then ready when
// the application's first secure-storage read (libsecret in the same process) asks for them.

#include <QFuture>
#include <QPromise>

#include <memory>
#include <mutex>
#include <thread>

namespace kiveta::host {

class SecretServiceWarmUp
{
public:
    // Starts the worker; does nothing where the storage library keeps secrets elsewhere (KDE's
    // wallet, or another backend chosen by QTKEYCHAIN_BACKEND).
    SecretServiceWarmUp();
    // Cancels an opening still under way and ends the worker.
    ~SecretServiceWarmUp();
    SecretServiceWarmUp(const SecretServiceWarmUp &) = delete;
    SecretServiceWarmUp &operator=(const SecretServiceWarmUp &) = delete;

    // Finishes once the opening is over: true when the service answered, false when it failed,
    // was not tried or libsecret is missing. It never fails itself.
    QFuture<bool> finished() const { return m_finished; }

private:
    struct Glib;
    void run();
    void finish(bool opened);

    std::unique_ptr<Glib> m_glib;
    std::mutex m_mutex;
    bool m_stopping = false;
    QPromise<bool> m_promise;
    QFuture<bool> m_finished;
    std::thread m_worker;
};

} // namespace kiveta::host
