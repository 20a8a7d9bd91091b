#include "engine/engine.h"

#include <QDir>
#include <QLibrary>
#include <QTimer>

namespace kiveta::engine {

void PluginRegistrar::setMethodHandler(const QString &channel, MethodHandler handler)
{
    m_engine->channels().setHandler(channel, std::move(handler));
}

Engine::Engine(QString dataFolder, QObject *parent)
    : QObject(parent)
    , m_dataFolder(std::move(dataFolder))
    , m_view(new EngineView)
{
}

Engine::~Engine()
{
    // A host window that embedded the view owns it.
    if (m_view && !m_view->parent())
        delete m_view;
    // The application library stays loaded: its objects live until the process ends.
}

PluginRegistrar Engine::registrar(const QString &pluginName)
{
    if (!m_pluginNames.contains(pluginName))
        m_pluginNames.append(pluginName);
    return PluginRegistrar(this, pluginName);
}

void Engine::run(const std::vector<std::string> &argumentsUtf8)
{
    m_arguments = argumentsUtf8;
    const QString path = QDir(m_dataFolder).filePath(QString::fromLatin1(kAppLibraryFile));
    m_appLibrary = new QLibrary(path, this);
    if (!m_appLibrary->load())
        throw EngineError("cannot load the application: " + m_appLibrary->errorString().toStdString());
    auto entry = reinterpret_cast<AppEntryPoint>(m_appLibrary->resolve(kAppEntryPoint));
    if (!entry)
        throw EngineError("the application has no entry point: " +
                          m_appLibrary->errorString().toStdString());
    std::vector<const char *> argv;
    argv.reserve(m_arguments.size());
    for (const auto &argument : m_arguments)
        argv.push_back(argument.c_str());
    entry(this, static_cast<int>(argv.size()), argv.data());
    // The application now waits for its start tasks (unless it gave its root at once); the view
    // readies the first frame's memory meanwhile.
    if (!m_view->rootWidget())
        QTimer::singleShot(0, m_view, &EngineView::prepareHiddenFrame);
}

} // namespace kiveta::engine
