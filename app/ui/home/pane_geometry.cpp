/*
 * Works out where the panes go and carries the list width to and from the preferences. Layout and
 * drag share one clamp, so for the same content a drag proposes no width the layout would cut.
 * Loading knows no window and applies just the fixed bounds; paneGeometry narrows the width later.
 */
#include "app/ui/home/pane_geometry.h"

#include "app/core/display_settings.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace kiveta {

double clampChatListWidth(double width, int content)
{
    // A content of 827 leaves the list 827 - 480 - 1 = 346. Raising this bound to listMin first
    // matters in narrow contents, since std::clamp is undefined when its upper bound lies below
    // the lower one.
    const double upper = std::clamp(double(content - PaneSizes::chatMin - PaneSizes::gap),
                                    PaneSizes::listMin, PaneSizes::listMax);
    return std::clamp(width, PaneSizes::listMin, upper);
}

PaneGeometry paneGeometry(int windowWidth, double listWidth, bool chatShown)
{
    PaneGeometry g;
    g.twoPanes = windowWidth >= PaneSizes::twoPanesFrom;
    g.content = std::max(0, windowWidth - PaneSizes::railWidth - PaneSizes::railDivider);
    if (!g.twoPanes) {
        g.listWidth = g.content;
        g.chatWidth = g.content;
        g.listVisible = !chatShown;
        g.chatVisible = chatShown;
        return g;
    }
    g.listWidth = qRound(clampChatListWidth(listWidth, g.content));
    g.chatLeft = g.listWidth + PaneSizes::gap;
    // Taken from the rounded list width, so list, gap and chat add up to the content exactly.
    g.chatWidth = std::max(0, g.content - g.listWidth - PaneSizes::gap);
    // 9 / 2 is 4 in whole numbers: a list of 346 puts the handle at 342 to 350, with its middle
    // pixel 346 on the gap.
    g.handleLeft = g.listWidth - PaneSizes::handleWidth / 2;
    g.listVisible = g.chatVisible = g.handleVisible = true;
    return g;
}

double draggedChatListWidth(double startWidth, int startX, int pointerX, int content)
{
    return clampChatListWidth(startWidth + (pointerX - startX), content);
}

double loadChatListWidth(Preferences &preferences)
{
    const std::optional<double> stored = chatListWidth(preferences);
    return stored ? std::clamp(*stored, PaneSizes::listMin, PaneSizes::listMax)
                  : PaneSizes::listDefault;
}

QCoro::Task<void> saveChatListWidth(Preferences &preferences, double width)
{
    try {
        co_await preferences.setDouble(kChatListWidthKey, width);
    } catch (...) {
        // The width stays as dragged for this run; the next start falls back to the default.
    }
}

} // namespace kiveta
