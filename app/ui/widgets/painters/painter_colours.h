#pragma once
// Colours the painters share whatever the theme: north and a track's end, a track's start.

#include <QColor>

namespace kiveta {

inline const QColor kAccentRed{0xE5, 0x39, 0x35};
inline const QColor kStartGreen{0x43, 0xA0, 0x47};

} // namespace kiveta
