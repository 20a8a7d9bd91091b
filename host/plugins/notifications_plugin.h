#pragma once
// Notifications for the application on kNotificationChannel: "initialize" (once per process;
// starts listening for clicks) and "show" with {title, body, actionLabel, payload}, which fails
// when the desktop's notification service cannot show it. A click is passed to the application's
// side of the channel as "tapped" with the payload. The service is first reached on the
// application's first call, never during the start.

#include "engine/engine.h"

#include <QDBusConnection>

#include <chrono>

namespace kiveta::host {

inline constexpr char kNotificationChannel[] = "kiveta/notifications";

void registerNotificationsPlugin(engine::PluginRegistrar registrar);
// The same on a given bus and time-out (tests).
void registerNotificationsPlugin(engine::PluginRegistrar registrar, QDBusConnection bus,
                                 std::chrono::milliseconds callTimeout);

} // namespace kiveta::host
