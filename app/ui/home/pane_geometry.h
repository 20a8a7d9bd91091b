#pragma once
// Where the desktop home puts its panes: the side rail, the chat list and the chat pane beside it
// with the resize handle between them, or one pane in a narrow window. Pure, so the layout code
// only places widgets at what it gives.

#include "app/core/preferences.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace kiveta {

struct PaneSizes
{
    static constexpr int railWidth = 72;
    // The rail's divider; the content starts after it.
    static constexpr int railDivider = 1;
    static constexpr int twoPanesFrom = 900;
    static constexpr double listMin = 240;
    static constexpr double listMax = 480;
    static constexpr double listDefault = 320;
    // What the chat pane keeps at least, and the gap between the panes.
    static constexpr int chatMin = 480;
    static constexpr int gap = 1;
    // The handle is wider than the gap so it is easy to hit; its centre lies on the gap.
    static constexpr int handleWidth = 9;
};

struct PaneGeometry
{
    bool twoPanes = false;
    // The width right of the rail and its divider.
    int content = 0;
    // The chat list's width as shown; with one pane it fills the content.
    int listWidth = 0;
    int chatLeft = 0;
    int chatWidth = 0;
    int handleLeft = 0;
    bool listVisible = false;
    bool chatVisible = false;
    bool handleVisible = false;
};

// The list width that fits beside the chat pane in `content` pixels: within [240, 480] and
// leaving the chat pane its minimum while the content allows.
double clampChatListWidth(double width, int content);
PaneGeometry paneGeometry(int windowWidth, double listWidth, bool chatShown);
// The width a drag proposes: the width at its start moved by the pointer's travel, clamped.
double draggedChatListWidth(double startWidth, int startX, int pointerX, int content);

// The stored width within [240, 480]; 320 when missing or unreadable.
double loadChatListWidth(Preferences &preferences);
// Stores the width; a failure keeps the width for this run only.
QCoro::Task<void> saveChatListWidth(Preferences &preferences, double width);

} // namespace kiveta
