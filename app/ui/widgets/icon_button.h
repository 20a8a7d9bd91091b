#pragma once
// A round button that shows one line icon, with its tooltip as the accessible name.

#include "app/ui/widgets/line_icon.h"

#include <QAbstractButton>

namespace kiveta {

class IconButton : public QAbstractButton
{
    Q_OBJECT
public:
    IconButton(LineIcon icon, int iconSize, const QString &tooltip, QWidget *parent = nullptr);

    LineIcon icon() const { return m_icon; }
    void setIcon(LineIcon icon, const QString &tooltip);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LineIcon m_icon;
    int m_iconSize;
};

} // namespace kiveta
