/*
 * Holds one process-wide flag, initially false, shared by reference.
 */
#include "app/core/tray_unread_marker.h"

namespace kiveta {

Observable<bool> &trayUnreadMarker()
{
    static Observable<bool> wanted(false);
    return wanted;
}

} // namespace kiveta
