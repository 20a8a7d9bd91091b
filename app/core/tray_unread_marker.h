#pragma once
// Whether the tray's unread marker is wanted: true while a chat that is not muted holds messages
// the user has not seen. The home screen sets it after each build of its chat list, and an
// arriving message's notification turns it on; the tray follows it once it is set up.

#include "app/core/observable.h"

namespace kiveta {

Observable<bool> &trayUnreadMarker();

} // namespace kiveta
