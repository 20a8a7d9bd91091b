/*
 * Turns a paste key press into an image paste when the clipboard holds one. The event filter asks
 * pngOfMimeData for bytes, and an empty result lets the key go on to the input.
 */
#include "app/ui/widgets/image_paste_scope.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QWidget>

namespace kiveta {

QByteArray pngOfMimeData(const QMimeData *data)
{
    if (!data || !data->hasImage())
        return {};
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return png;
}

ImagePasteScope::ImagePasteScope(QWidget *input, ImageHandler handler)
    : QObject(input)
    , m_handler(std::move(handler))
{
    input->installEventFilter(this);
}

bool ImagePasteScope::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)) {
        const QByteArray png = pngOfMimeData(QGuiApplication::clipboard()->mimeData());
        if (!png.isEmpty()) {
            // The handler is called unchecked, so it must not be empty. Returning true keeps the
            // key from the input, which could otherwise paste as well.
            m_handler(png);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kiveta
