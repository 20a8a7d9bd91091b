#pragma once
// The desktop's window and tray, set up once at start through the host's window and tray
// plugins: the window's minimum size, the tray icon with its tooltip and menu, and closing the
// window hiding it (the host hides it only while a tray can bring it back). The tray's clicks come
// back on the events channel: the icon and "Открыть Kiveta" show the window, "Выйти" ends the
// program. Any failure ends the set-up quietly and leaves the program without tray, close
// interception and unread marker; it is ready only when every step went through.

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <memory>

namespace kiveta {

namespace engine {
class MethodChannels;
}

template<typename T>
class Observable;
class TrayUnreadState;

inline constexpr char kWindowChannel[] = "kiveta/window";
inline constexpr char kTrayChannel[] = "kiveta/tray";
// The application's own channel, on which the host reports the tray's clicks.
inline constexpr char kTrayEventsChannel[] = "kiveta/tray_events";
// Inside the data folder beside the application library.
inline constexpr char kTrayPicture[] = "assets/tray/tray.svg";
inline constexpr char kTrayUnreadPicture[] = "assets/tray/tray_unread.svg";
inline constexpr char kTrayOpenKey[] = "open";
inline constexpr char kTrayQuitKey[] = "quit";
inline constexpr std::chrono::milliseconds kUnreadResetDelay{1000};

class TrayAndWindow : public QObject
{
    Q_OBJECT
public:
    // The unread marker follows `unreadWanted` once the set-up has gone through.
    TrayAndWindow(engine::MethodChannels &channels, Observable<bool> &unreadWanted,
                  std::chrono::milliseconds unreadResetDelay = kUnreadResetDelay,
                  QObject *parent = nullptr);
    ~TrayAndWindow() override;

    // Runs once; later calls do nothing.
    QCoro::Task<void> setUp();
    bool ready() const { return m_ready; }
    // Null until the set-up has gone through.
    TrayUnreadState *unreadState() const { return m_unread.get(); }

    // Shows the window as the active one and gives it the focus; failures are dropped.
    QCoro::Task<void> showMainWindow();
    // Removes the tray icon, stops hiding the window on close, then closes the window, which ends
    // the program. The window is closed even when an earlier step fails; that failure is then
    // passed on.
    QCoro::Task<void> quit();

private:
    QCoro::Task<void> runSetUp();
    void listenToTray();

    engine::MethodChannels &m_channels;
    Observable<bool> &m_unreadWanted;
    std::chrono::milliseconds m_unreadResetDelay;
    std::unique_ptr<TrayUnreadState> m_unread;
    bool m_started = false;
    bool m_ready = false;
};

// The program's one window and tray, made on first use, following the process-wide unread marker.
QCoro::Task<void> setUpTrayAndWindow(engine::MethodChannels &channels);
bool trayReady();
QCoro::Task<void> showMainWindow(engine::MethodChannels &channels);

} // namespace kiveta
