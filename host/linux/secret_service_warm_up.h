#pragma once
// Opens the desktop's secret service on a worker thread while the toolkit and the application
// libraries load: libsecret, its bus connection and its encrypted session are then ready when
// the application's first secure-storage read (libsecret in the same process) asks for them.
// It needs nothing of the toolkit, so the program starts it before the toolkit is loaded.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kiveta::host {

class SecretServiceWarmUp
{
public:
    // Loads libsecret and starts the worker; does nothing where the storage library keeps secrets
    // elsewhere (KDE's wallet, or another backend chosen by QTKEYCHAIN_BACKEND).
    SecretServiceWarmUp();
    // Cancels an opening still under way and ends the worker.
    ~SecretServiceWarmUp();
    SecretServiceWarmUp(const SecretServiceWarmUp &) = delete;
    SecretServiceWarmUp &operator=(const SecretServiceWarmUp &) = delete;

    // Calls `done` once the opening is over, with true when the service answered and false when
    // it failed, was not tried or libsecret is missing: at once when it is already over, else on
    // the worker thread.
    void whenFinished(std::function<void(bool opened)> done);

private:
    struct Glib;
    void run(std::unique_ptr<Glib> glib);
    void finish(bool opened);

    std::unique_ptr<Glib> m_glib;
    std::mutex m_mutex;
    bool m_stopping = false;
    // Apart from m_mutex, which finish() may be called under.
    std::mutex m_outcomeMutex;
    std::optional<bool> m_opened;
    std::vector<std::function<void(bool)>> m_waiting;
    std::thread m_worker;
};

} // namespace kiveta::host
