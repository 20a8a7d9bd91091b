/*
 * Decodes pictures on the thread pool for a painter that asks again after ready(). A key leaves
 * m_loading for m_images or m_failed when its decode ends. The result is stored on this object's
 * own thread, so the containers need no lock as long as picture() is called there too.
 */
#include "app/ui/chat/bubble/picture_cache.h"

#include <QFutureWatcher>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

namespace kiveta {

QImage decodePicture(const QString &file, int width)
{
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    // The reader scales before it turns the picture, so a turned picture's width is its height.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    // A 4000x3000 file turned by 90 degrees and asked for at 300 compares 3000 with 300, decodes
    // at 400x300 and is shown as 300x400.
    const int across = turned ? stored.height() : stored.width();
    if (stored.isValid() && across > width && width > 0)
        reader.setScaledSize(stored * (double(width) / across));
    return reader.read();
}

PictureCache::PictureCache(QObject *parent)
    : QObject(parent)
    , m_images(kBudgetKiB)
{}

QImage PictureCache::picture(const QString &file, int width)
{
    const QString key = file + QLatin1Char('|') + QString::number(width);
    if (const QImage *found = m_images.object(key))
        return *found;
    if (m_failed.contains(key) || m_loading.contains(key))
        return {};
    m_loading.insert(key);
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, key] {
        const QImage image = watcher->result();
        watcher->deleteLater();
        m_loading.remove(key);
        if (image.isNull()) {
            // The key stays here for the cache's lifetime, so a broken file is not decoded again
            // at every paint.
            m_failed.insert(key);
            return;
        }
        // The cost is in KiB like the budget, and at least 1 so that tiny pictures count too.
        m_images.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
        emit ready();
    });
    watcher->setFuture(QtConcurrent::run(&decodePicture, file, width));
    return {};
}

} // namespace kiveta
