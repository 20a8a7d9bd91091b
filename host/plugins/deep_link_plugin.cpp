/*
 * Collects links from two sources, the command line and the single-instance signal, in one list
 * shared by the signal's lambda and the channel's method handler. A link that arrives while the
 * application side has no handler is added to that list; otherwise it is sent on at once and never
 * stored.
 */
#include "host/plugins/deep_link_plugin.h"

#include "host/linux/single_instance.h"

#include <QPointer>

#include <memory>

namespace kiveta::host {

namespace {

struct PendingLinks
{
    QStringList links;
};

} // namespace

QStringList commandLineLinks(const QStringList &arguments)
{
    QStringList links;
    for (const QString &argument : arguments) {
        if (argument.startsWith(QStringLiteral("kiveta:"), Qt::CaseInsensitive))
            links.append(argument);
    }
    return links;
}

void registerDeepLinkPlugin(engine::PluginRegistrar registrar, SingleInstance &instance,
                            QStringList commandLine)
{
    const QString channel = QString::fromLatin1(kDeepLinkChannel);
    const QString applicationSide = engine::applicationChannel(channel);
    auto pending = std::make_shared<PendingLinks>(PendingLinks{std::move(commandLine)});
    QPointer<engine::Engine> engine(registrar.engine());
    // The engine is the context object, so Qt ends the connection when the engine is destroyed and
    // the lambda is not called after that.
    QObject::connect(&instance, &SingleInstance::linkReceived, registrar.engine(),
                     [engine, applicationSide, pending](const QString &link) {
                         if (engine->channels().hasHandler(applicationSide))
                             engine->channels().tell(applicationSide, QStringLiteral("link"), link);
                         else
                             pending->links.append(link);
                     });
    registrar.setMethodHandler(
        channel, [channel, pending](QString method, QVariant) -> QCoro::Task<QVariant> {
            if (method != QStringLiteral("take"))
                throw engine::MissingPluginException(channel, method);
            // Empties the list while reading it, so each link is handed over once and a second
            // "take" gets an empty list.
            const QStringList links = std::exchange(pending->links, {});
            co_return links;
        });
}

} // namespace kiveta::host
