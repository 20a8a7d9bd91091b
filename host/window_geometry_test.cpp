/*
 * Checks the sizing functions against screens described in device pixels. Table rows are converted
 * to a logical available rectangle, run through the geometry function with one shared minimum, and
 * compared with an exact result and then with general bounds. A second test calls the minimum
 * fitting directly.
 */
#include "host/window_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kiveta::host;

namespace {

// A screen as its maker sells it (device pixels), the desktop's scale, and where the taskbar
// takes its strip.
struct ScreenCase
{
    const char *name;
    QSize devicePixels;
    double scale;
    int taskbarDevicePixels;
    bool taskbarOnTop;
    QRect expected;
};

// Rounds against the window: the screen is floored and the taskbar ceiled, so a partly covered
// logical pixel doesn't count as available. 1920x1080 at 1.5 with a 48 pixel bar gives 1280x688,
// starting at y 32 when the bar is on top.
QRect availableLogical(const ScreenCase &screen)
{
    const int width = static_cast<int>(std::floor(screen.devicePixels.width() / screen.scale));
    const int height = static_cast<int>(std::floor(screen.devicePixels.height() / screen.scale));
    const int taskbar = static_cast<int>(std::ceil(screen.taskbarDevicePixels / screen.scale));
    return QRect(0, screen.taskbarOnTop ? taskbar : 0, width, height - taskbar);
}

constexpr QSize kMinimum{480, 600};

} // namespace

TEST(WindowGeometryTest, TheFirstGeometryFitsTheScreenAtEveryScaleAndIsCentred)
{
    // Second row: available 1366x728, share floored to 1229x655, and centring drops the halves:
    // 137 / 2 = 68, 73 / 2 = 36.
    const ScreenCase cases[] = {
        {"desktop 1920x1080 at 100 %", {1920, 1080}, 1.0, 40, false, {320, 160, 1280, 720}},
        {"laptop 1366x768 at 100 %", {1366, 768}, 1.0, 40, false, {68, 36, 1229, 655}},
        {"laptop 1920x1080 at 150 %", {1920, 1080}, 1.5, 48, false, {64, 34, 1152, 619}},
        {"same, taskbar on top", {1920, 1080}, 1.5, 48, true, {64, 66, 1152, 619}},
        // 800 x 480 logical pixels: the minimum height cannot fit, the screen's height wins.
        {"small 1600x1000 at 200 %", {1600, 1000}, 2.0, 40, false, {40, 0, 720, 480}},
    };
    for (const ScreenCase &screen : cases) {
        SCOPED_TRACE(screen.name);
        const QRect available = availableLogical(screen);
        const QRect geometry = initialWindowGeometry(available, kMinimum);
        EXPECT_EQ(geometry, screen.expected);
        EXPECT_TRUE(available.contains(geometry)) << "never above the available area";
        const QSize device(static_cast<int>(geometry.width() * screen.scale),
                           static_cast<int>(geometry.height() * screen.scale));
        EXPECT_LE(device.width(), screen.devicePixels.width());
        EXPECT_LE(device.height(), screen.devicePixels.height() - screen.taskbarDevicePixels);
        // Expanding leaves the size unchanged only if both directions already reach the fitted
        // minimum.
        EXPECT_EQ(geometry.size().expandedTo(fittedMinimumSize(kMinimum, available)),
                  geometry.size())
            << "never below the minimum that fits";
    }
}

TEST(WindowGeometryTest, TheMinimumIsKeptWhereItFitsAndCutToTheScreenWhereItDoesNot)
{
    EXPECT_EQ(fittedMinimumSize(kMinimum, QRect(0, 0, 1280, 688)), kMinimum);
    // Each direction is cut on its own: the width stays while the height drops from 600.
    EXPECT_EQ(fittedMinimumSize(kMinimum, QRect(0, 0, 800, 480)), QSize(480, 480));
    EXPECT_EQ(fittedMinimumSize(kMinimum, QRect(0, 0, 400, 300)), QSize(400, 300));
}
