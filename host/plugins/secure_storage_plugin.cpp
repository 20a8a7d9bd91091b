#include "host/plugins/secure_storage_plugin.h"

#include "host/linux/secret_service_warm_up.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

#include <memory>

namespace kiveta::host {

QFuture<bool> openingFinished(SecretServiceWarmUp &warmUp)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> finished = promise->future();
    warmUp.whenFinished([promise](bool opened) {
        promise->addResult(opened);
        promise->finish();
    });
    return finished;
}

void registerSecureStoragePlugin(engine::PluginRegistrar registrar, SecretServiceWarmUp &warmUp)
{
    const QString channel = QStringLiteral("kiveta/secure_storage");
    const QFuture<bool> opened = openingFinished(warmUp);
    registrar.setMethodHandler(
        channel, [channel, opened](QString method, QVariant) -> QCoro::Task<QVariant> {
            if (method != QStringLiteral("ready"))
                throw engine::MissingPluginException(channel, method);
            const bool answered = co_await opened;
            co_return answered;
        });
}

} // namespace kiveta::host
