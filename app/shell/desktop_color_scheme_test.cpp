/*
 * Checks the desktop query against channels with no handler, with a handler that knows nothing,
 * and with one that answers dark or light.
 */
#include "app/shell/desktop_color_scheme.h"

#include "app/testing/run_task.h"
#include "engine/method_channel.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

const QString kChannel = QStringLiteral("kiveta/screen_info");

// A screen-info plugin that knows the method and answers `dark`, or knows nothing.
QCoro::Task<QVariant> answerRun(std::optional<bool> dark, QString method)
{
    // Throws the same exception type that the query catches for a host without the plugin.
    if (!dark || method != QStringLiteral("prefersDark"))
        throw engine::MissingPluginException(kChannel, method);
    co_return *dark;
}

} // namespace

TEST(DesktopColorSchemeTest, TakesThePluginsAnswerAndFallsBackToLightWithoutIt)
{
    engine::MethodChannels none;
    EXPECT_FALSE(runTask(desktopPrefersDark(none))) << "no plugin: light";

    const struct
    {
        // Without a value the handler is registered but throws, unlike the bare channels above;
        // both must come out as light.
        std::optional<bool> answer;
        bool dark;
    } cases[] = {{std::nullopt, false}, {true, true}, {false, false}};
    for (const auto &c : cases) {
        engine::MethodChannels channels;
        // Copied so that the handler holds its own value and no reference to the loop's entry.
        const std::optional<bool> answer = c.answer;
        channels.setHandler(
            kChannel, [answer](QString method, QVariant) { return answerRun(answer, method); });
        EXPECT_EQ(runTask(desktopPrefersDark(channels)), c.dark)
            << "plugin answer " << (answer ? int(*answer) : -1);
    }
}
