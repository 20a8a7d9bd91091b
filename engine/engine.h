#pragma once
// The embedding engine: loads the application library from the data folder, calls its entry
// point with the command-line arguments, keeps the plugin registry and the method channels.

#include "engine/engine_export.h"
#include "engine/engine_view.h"
#include "engine/method_channel.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <stdexcept>
#include <string>
#include <vector>

class QLibrary;

namespace kiveta::engine {

class Engine;

// The application's entry point, exported by the application library under kAppEntryPoint.
using AppEntryPoint = void (*)(Engine *engine, int argc, const char *const *argv);
inline constexpr char kAppEntryPoint[] = "kiveta_app_main";
inline constexpr char kAppLibraryFile[] = "libapp.so";

class KIVETA_ENGINE_API EngineError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What a plugin is given at registration: its name and access to the channels.
class KIVETA_ENGINE_API PluginRegistrar
{
public:
    PluginRegistrar(Engine *engine, QString name)
        : m_engine(engine)
        , m_name(std::move(name))
    {
    }
    QString name() const { return m_name; }
    Engine *engine() const { return m_engine; }
    void setMethodHandler(const QString &channel, MethodHandler handler);

private:
    Engine *m_engine;
    QString m_name;
};

class KIVETA_ENGINE_API Engine : public QObject
{
    Q_OBJECT
public:
    explicit Engine(QString dataFolder, QObject *parent = nullptr);
    ~Engine() override;

    QString dataFolder() const { return m_dataFolder; }
    EngineView *view() { return m_view; }
    MethodChannels &channels() { return m_channels; }

    // Registers a plugin name (in call order) and hands back its registrar.
    PluginRegistrar registrar(const QString &pluginName);
    QStringList pluginNames() const { return m_pluginNames; }

    // Loads the application library and calls its entry point; throws EngineError.
    void run(const std::vector<std::string> &argumentsUtf8);
    const std::vector<std::string> &arguments() const { return m_arguments; }

private:
    QString m_dataFolder;
    QPointer<EngineView> m_view;
    MethodChannels m_channels;
    QStringList m_pluginNames;
    std::vector<std::string> m_arguments;
    QLibrary *m_appLibrary = nullptr;
};

} // namespace kiveta::engine
