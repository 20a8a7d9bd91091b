/*
 * Turns the host's loosely typed share reply into a SharedFiles value that keeps its limits
 * whatever the map contains: unusable entries are skipped, and no usable path at all gives the
 * empty value.
 */
#include "app/platform/shared_files.h"

#include "engine/method_channel.h"

#include <QVariantMap>

namespace kiveta {

SharedFiles readSharedFiles(const QVariant &map)
{
    SharedFiles files;
    if (map.typeId() != QMetaType::QVariantMap)
        return files;
    const QVariantMap fields = map.toMap();
    for (const QVariant &path : fields.value(QStringLiteral("paths")).toList()) {
        if (path.typeId() == QMetaType::QString && !path.toString().isEmpty())
            files.paths.append(path.toString());
        // Counts kept paths only, so skipped entries do not use up the limit.
        if (files.paths.size() == SharedFiles::kMaxPaths)
            break;
    }
    if (files.paths.isEmpty())
        return {};
    files.offered = static_cast<int>(files.paths.size());
    const QVariant offered = fields.value(QStringLiteral("offered"));
    const bool integer =
        offered.typeId() == QMetaType::Int || offered.typeId() == QMetaType::LongLong;
    // The sender's number can only raise the count: with one path, 0 stays 1 and 9 becomes 9.
    // Larger values stop at INT_MAX, so the cast cannot overflow.
    if (integer && offered.toLongLong() > files.offered)
        files.offered = static_cast<int>(std::min<qlonglong>(offered.toLongLong(), INT_MAX));
    return files;
}

QCoro::Task<SharedFiles> takeSharedFiles(engine::MethodChannels &channels)
{
    const QString channel = QString::fromLatin1(kShareChannel);
    const QString method = QString::fromLatin1("take");
    QVariant reply;
    try {
        QCoro::Task<QVariant> call = channels.invokeMethod(channel, method, QVariant());
        reply = co_await std::move(call);
    } catch (const engine::MissingPluginException &) {
        co_return SharedFiles{};
    }
    co_return readSharedFiles(reply);
}

} // namespace kiveta
