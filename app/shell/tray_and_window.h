#pragma once
// Desktop window set-up through the host's window and tray plugins. Any failure ends the set-up
// quietly; the tray is ready only when every step went through.

#include <QCoro/QCoroTask>

namespace kiveta {

namespace engine {
class MethodChannels;
}

inline constexpr char kWindowChannel[] = "kiveta/window";
inline constexpr char kTrayChannel[] = "kiveta/tray";

QCoro::Task<void> setUpTrayAndWindow(engine::MethodChannels &channels);
bool trayReady();

} // namespace kiveta
