#pragma once
// Whether the desktop prefers a dark colour scheme, from the desktop settings portal over D-Bus.
// Without a portal (or without a session bus) the answer is light. The call waits up to a short
// bound for the portal, so it is made off the UI thread (the screen-info plugin does).

namespace kiveta::host {

bool desktopPrefersDark();

} // namespace kiveta::host
