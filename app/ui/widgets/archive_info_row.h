#pragma once
// A status line of the archive settings screen: an icon and a label in the row's colour.

#include "app/ui/widgets/line_icon.h"

#include <QColor>
#include <QWidget>

class QLabel;

namespace kiveta {

class ArchiveInfoRow : public QWidget
{
    Q_OBJECT
public:
    ArchiveInfoRow(LineIcon icon, const QString &label, const QColor &colour,
                   QWidget *parent = nullptr);

    QLabel *label() const { return m_label; }
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LineIcon m_icon;
    QColor m_colour;
    QLabel *m_label;
};

} // namespace kiveta
