#pragma once
// The desktop side rail: one item per section shown on the desktop, its glyph above its label,
// the current one emphasised. Each item is a button named after its section; a click, Enter or
// Space selects it, Up and Down move between the items.

#include "app/core/app_enums.h"

#include <QWidget>

#include <vector>

class QAbstractButton;

namespace kiveta {

class DesktopNavRail : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopNavRail(QWidget *parent = nullptr);

    void setCurrent(AppTab tab);
    QAbstractButton *item(AppTab tab) const;

signals:
    void tabSelected(AppTab tab);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Item
    {
        AppTab tab;
        QAbstractButton *button;
    };
    std::vector<Item> m_items;
    AppTab m_current = AppTab::chats;
};

} // namespace kiveta
