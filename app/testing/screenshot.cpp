/*
 * Renders a widget off screen, background and children included, and writes the result as a PNG
 * into the artefacts folder, which it creates when needed.
 */
#include "app/testing/screenshot.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace kiveta::testing {

QString saveScreenshot(QWidget *widget, const QString &name, qreal devicePixelRatio)
{
    QString folder = qEnvironmentVariable("KIVETA_ARTIFACTS_DIR");
    if (folder.isEmpty())
        folder = QDir::temp().filePath(QStringLiteral("kiveta-artifacts"));
    QDir().mkpath(folder);
    // The image is sized in device pixels: a 200 by 100 widget at ratio 2 gives 400 by 200.
    QImage image(widget->size() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(widget->palette().color(QPalette::Window));
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    image.save(path);
    return path;
}

} // namespace kiveta::testing
