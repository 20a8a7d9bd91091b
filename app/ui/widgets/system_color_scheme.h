#pragma once
// Whether the desktop prefers a dark colour scheme, from the desktop settings portal over D-Bus.
// Without a portal (or without a session bus) the answer is light.

namespace kiveta {

bool desktopPrefersDark();

} // namespace kiveta
