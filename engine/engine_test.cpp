/*
 * Exercises the engine's hidden-frame drawing, method channels and plugin registry without showing
 * a window. View tests run the event loop until a frame callback or counter reports a drawing,
 * because frames are only queued by the calls that request them. Channel tests run coroutines to
 * completion, and the engine test uses an empty data folder to make loading fail.
 */
#include "engine/engine.h"

#include "app/testing/run_task.h"

#include <QLabel>
#include <QMainWindow>
#include <QPaintEngine>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace kiveta::engine;
using kiveta::testing::runTask;
using kiveta::testing::waitUntil;

TEST(EngineViewTest, HiddenViewDrawsItsFirstFrameOnlyOnceARootExists)
{
    EngineView view;
    view.resize(400, 300);
    int calls = 0;
    // Registered before there is a root, the callback has to survive the ignored request below and
    // run with the first real frame.
    view.addNextFrameCallback([&calls] { ++calls; });
    view.scheduleFrame();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0) << "no root, nothing to draw";

    // Setting a root schedules a frame by itself, so no scheduleFrame call is needed here.
    view.setRootWidget(new QLabel(QStringLiteral("корень")));
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    EXPECT_FALSE(view.isVisible());

    view.scheduleFrame();
    ASSERT_TRUE(waitUntil([&] { return view.framesDrawn() == 2; }));
    EXPECT_EQ(calls, 1) << "a next-frame callback runs once";
}

namespace {

// A root that notes the size of the image its first frame is drawn into, and the colour under it.
class FrameProbe : public QWidget
{
public:
    QSize imageSize;
    QColor background;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // While the view renders off screen, the painter's engine points at the target image
        // rather than at this widget, which reveals the real pixel size.
        const QPaintDevice *device = painter.paintEngine()->paintDevice();
        imageSize = QSize(device->width(), device->height());
        // The cast is valid only for an image. The probe paints nothing itself, so pixel (0, 0)
        // still has the colour the view filled in beforehand.
        if (device->devType() == QInternal::Image)
            background = static_cast<const QImage *>(device)->pixelColor(0, 0);
    }
};

} // namespace

TEST(EngineViewTest, HiddenFirstFrameIsDrawnAtTheSizeTheWindowWillShowIt)
{
    struct Case
    {
        const char *name;
        bool prepared;
        QSize shownSize;
    };
    const Case cases[] = {
        {"no canvas prepared", false, QSize(900, 700)},
        {"drawn into the prepared canvas", true, QSize(900, 700)},
        {"window resized after the canvas was prepared", true, QSize(640, 500)},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QMainWindow window;
        window.setGeometry(10, 10, 900, 700);
        auto *view = new EngineView;
        window.setCentralWidget(view);
        if (test.prepared) {
            view->prepareHiddenFrame();
            // Drawing does not wait for a canvas in progress; it would allocate another. Waiting
            // here makes sure the prepared one is really there to be taken.
            QThreadPool::globalInstance()->waitForDone();
        }
        // Changes the size only in the last case: a 900x700 canvas no longer matches 640x500, so
        // the view must drop it and draw into a new image.
        window.resize(test.shownSize);
        auto *probe = new FrameProbe;
        bool drawn = false;
        view->addNextFrameCallback([&drawn] { drawn = true; });
        view->setRootWidget(probe);
        ASSERT_TRUE(waitUntil([&] { return drawn; }));
        EXPECT_FALSE(window.isVisible());
        // The image is measured in device pixels, the window in logical ones: at a ratio of 2,
        // 900x700 would need 1800x1400.
        EXPECT_EQ(probe->imageSize, test.shownSize * view->devicePixelRatio());
        // The prepared canvas is filled with transparent pixels, so this fails if the view skips
        // refilling it with the window colour.
        EXPECT_EQ(probe->background, view->palette().color(QPalette::Window));
    }
}

TEST(MethodChannelsTest, MissingHandlerOrMethodIsAMissingPlugin)
{
    MethodChannels channels;
    EXPECT_THROW(runTask(channels.invokeMethod(QStringLiteral("kiveta/none"), QStringLiteral("x"))),
                 MissingPluginException);

    // Here the channel exists and the handler itself rejects the method, so the exception has to
    // travel through invokeMethod to the caller.
    channels.setHandler(QStringLiteral("kiveta/echo"),
                        [](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
                            if (method != QStringLiteral("echo"))
                                throw MissingPluginException(QStringLiteral("kiveta/echo"), method);
                            co_return arguments;
                        });
    EXPECT_EQ(
        runTask(channels.invokeMethod(QStringLiteral("kiveta/echo"), QStringLiteral("echo"), 7))
            .toInt(),
        7);
    EXPECT_THROW(
        runTask(channels.invokeMethod(QStringLiteral("kiveta/echo"), QStringLiteral("other"))),
        MissingPluginException);
}

TEST(EngineTest, KeepsPluginOrderAndFailsClearlyWithoutTheApplication)
{
    QTemporaryDir data;
    Engine engine(data.path());
    engine.registrar(QStringLiteral("window"));
    engine.registrar(QStringLiteral("tray"));
    // A repeated name still gets a registrar but is not listed twice, and keeps its first place.
    engine.registrar(QStringLiteral("window"));
    EXPECT_EQ(engine.pluginNames(),
              (QStringList{QStringLiteral("window"), QStringLiteral("tray")}));
    // The temporary folder holds no application library, so loading fails before any entry point
    // is looked up.
    EXPECT_THROW(engine.run({"a", "b"}), EngineError);
    // Arguments are stored before the load is tried, so they remain after the failure.
    EXPECT_EQ(engine.arguments(), (std::vector<std::string>{"a", "b"}));
}
