#pragma once
// One entry of a menu or sheet: an icon, a 12 px gap and the label, which takes the free width
// and wraps to at most two lines, ending with an ellipsis when longer.

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace kiveta {

// Paints an icon into the box in the colour.
using IconPainter = std::function<void(QPainter &, const QRectF &, const QColor &)>;

class MenuRow : public QWidget
{
    Q_OBJECT
public:
    MenuRow(IconPainter icon, QString label, std::optional<QColor> iconColour = std::nullopt,
            QWidget *parent = nullptr);

    // The label's lines as drawn at the current width.
    QStringList shownLines() const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void activated();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringList linesFor(int labelWidth) const;
    int labelWidth(int width) const;

    IconPainter m_icon;
    QString m_label;
    std::optional<QColor> m_iconColour;
};

} // namespace kiveta
