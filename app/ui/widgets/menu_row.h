#pragma once
// One entry of a menu or sheet: an icon, a 12 px gap and the label, which takes the free width
// and wraps to at most two lines, ending with an ellipsis when longer. An optional subtitle
// follows on one line in a muted colour; a chosen entry carries a check mark at its end. A
// disabled row is drawn in the disabled colour and cannot be focused or pressed.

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

    // One line under the label; empty for none. It is also the row's accessible description.
    void setSubtitle(const QString &subtitle);
    QString subtitle() const { return m_subtitle; }
    // The label's colour (with the icon's) while enabled; none is the text colour.
    void setLabelColour(std::optional<QColor> colour);
    void setChecked(bool checked);
    bool isChecked() const { return m_checked; }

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
    std::optional<QColor> m_labelColour;
    QString m_subtitle;
    bool m_checked = false;
};

} // namespace kiveta
