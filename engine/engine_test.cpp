#include "engine/engine.h"

#include "app/testing/run_task.h"

#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiveta::engine;
using kiveta::testing::runTask;
using kiveta::testing::waitUntil;

TEST(EngineViewTest, HiddenViewDrawsItsFirstFrameOnlyOnceARootExists)
{
    EngineView view;
    view.resize(400, 300);
    int calls = 0;
    view.addNextFrameCallback([&calls] { ++calls; });
    view.scheduleFrame();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0) << "no root, nothing to draw";

    view.setRootWidget(new QLabel(QStringLiteral("корень")));
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    EXPECT_FALSE(view.isVisible());

    view.scheduleFrame();
    ASSERT_TRUE(waitUntil([&] { return view.framesDrawn() == 2; }));
    EXPECT_EQ(calls, 1) << "a next-frame callback runs once";
}

TEST(MethodChannelsTest, MissingHandlerOrMethodIsAMissingPlugin)
{
    MethodChannels channels;
    EXPECT_THROW(runTask(channels.invokeMethod(QStringLiteral("kiveta/none"), QStringLiteral("x"))),
                 MissingPluginException);

    channels.setHandler(QStringLiteral("kiveta/echo"), [](QString method, QVariant arguments)
                                                           -> QCoro::Task<QVariant> {
        if (method != QStringLiteral("echo"))
            throw MissingPluginException(QStringLiteral("kiveta/echo"), method);
        co_return arguments;
    });
    EXPECT_EQ(runTask(channels.invokeMethod(QStringLiteral("kiveta/echo"), QStringLiteral("echo"), 7))
                  .toInt(),
              7);
    EXPECT_THROW(runTask(channels.invokeMethod(QStringLiteral("kiveta/echo"), QStringLiteral("other"))),
                 MissingPluginException);
}

TEST(EngineTest, KeepsPluginOrderAndFailsClearlyWithoutTheApplication)
{
    QTemporaryDir data;
    Engine engine(data.path());
    engine.registrar(QStringLiteral("window"));
    engine.registrar(QStringLiteral("tray"));
    engine.registrar(QStringLiteral("window"));
    EXPECT_EQ(engine.pluginNames(), (QStringList{QStringLiteral("window"), QStringLiteral("tray")}));
    EXPECT_THROW(engine.run({"a", "b"}), EngineError);
    EXPECT_EQ(engine.arguments(), (std::vector<std::string>{"a", "b"}));
}
