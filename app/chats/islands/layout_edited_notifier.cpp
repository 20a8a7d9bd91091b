/*
 * Holds the process's single notifier, built on the first call.
 */
#include "app/chats/islands/layout_edited_notifier.h"

namespace kiveta {

LayoutEditedNotifier &layoutEditedNotifier()
{
    static LayoutEditedNotifier notifier;
    return notifier;
}

} // namespace kiveta
