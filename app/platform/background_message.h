#pragma once
// A push message that arrives while no window of the application runs: unless its chat is muted
// on this device, it raises the new-message notification, which names no sender and no text. The
// run has no account and no session, so nothing is decrypted or stored here; the chat catches up
// when the application next starts. A failure is recorded in the diagnostics ring under `push`
// and passed on to the push service.

#include <QCoro/QCoroTask>
#include <QVariantMap>

#include <functional>

namespace kiveta {

class Preferences;
class Toasts;

struct BackgroundMessageServices
{
    // Sets up the push service: the only start-up a background run has.
    std::function<QCoro::Task<void>()> initialisePush;
    // Holds "muted_chats", the muted chats of every account on this device.
    Preferences &preferences;
    Toasts &toasts;
};

// `message` as the push service delivers it: {"data": {"groupId": <chat id>, …}, …}. A message
// without a chat still notifies, with nothing to open; a "data" that is not a map or a "groupId"
// that is not a text is refused as malformed.
QCoro::Task<void> handleBackgroundMessage(QVariantMap message, BackgroundMessageServices services);

} // namespace kiveta
