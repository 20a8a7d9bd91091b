#pragma once
// Lets a paste into a text input bring in a clipboard image: with an image on the clipboard its
// PNG bytes go to the handler; without one the ordinary text paste runs.

#include <QByteArray>
#include <QObject>

#include <functional>

class QMimeData;
class QWidget;

namespace kiveta {

// The image of pasted or dropped data as PNG bytes; empty when it holds none or it does not
// encode, so the paste falls back to text.
QByteArray pngOfMimeData(const QMimeData *data);

class ImagePasteScope : public QObject
{
    Q_OBJECT
public:
    using ImageHandler = std::function<void(const QByteArray &png)>;
    // Watches the input's paste key; the scope lives as long as the input.
    ImagePasteScope(QWidget *input, ImageHandler handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ImageHandler m_handler;
};

} // namespace kiveta
