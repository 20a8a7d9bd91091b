/*
 * Brings the process up in a fixed order: application object, instance claim, engine, window,
 * plugins, then the application itself and the event loop. A start that loses the claim hands its
 * links to the running instance and returns 0 before an engine exists; an EngineError from run
 * gives 1.
 */
#include "host/host_main.h"

#include "engine/engine.h"
#include "host/host_window.h"
#include "host/linux/secret_read_ahead.h"
#include "host/linux/single_instance.h"
#include "host/plugin_registration.h"
#include "host/plugins/deep_link_plugin.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>

int kiveta_host_main(int argc, char **argv, kiveta::host::SecretReadAhead *secrets)
{
    QApplication::setApplicationName(QStringLiteral("kiveta"));
    QApplication::setApplicationVersion(QStringLiteral("1.17.0"));
    QApplication app(argc, argv);

    QStringList commandLine;
    // Starts at 1 to skip the program's own name.
    for (int i = 1; i < argc; ++i)
        commandLine.append(QString::fromLocal8Bit(argv[i]));
    QStringList links = kiveta::host::commandLineLinks(commandLine);

    kiveta::host::SingleInstance instance;
    if (!instance.claim()) {
        instance.notifyRunning(links);
        return 0;
    }

    std::vector<std::string> arguments;
    for (const QString &argument : commandLine)
        arguments.push_back(argument.toStdString());

    kiveta::engine::Engine engine(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data")));
    kiveta::host::HostWindow window(engine);
    // Comes before run, so the channels have their handlers when the application starts calling
    // them. The links are moved away here and must not be read afterwards.
    kiveta::host::registerAllPlugins(engine, window, secrets, instance, std::move(links));
    QObject::connect(&instance, &kiveta::host::SingleInstance::activationRequested, &window,
                     &kiveta::host::HostWindow::bringToFront);
    // The start-up benchmark's probe: report the first frame and end.
    if (qEnvironmentVariableIsSet("KIVETA_BENCH_FIRST_FRAME")) {
        engine.view()->addNextFrameCallback([] {
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
            // Queued because quit has no effect until exec is running, and the frame may be drawn
            // earlier. The flush above gets the line out at once even when stdout is a pipe.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        });
    }
    try {
        engine.run(arguments);
    } catch (const kiveta::engine::EngineError &error) {
        std::fprintf(stderr, "kiveta: %s\n", error.what());
        return 1;
    }
    return app.exec();
}
