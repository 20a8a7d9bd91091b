#pragma once
// A section's bar: the section's title and, when the section has one, a menu button that opens
// a list of items, each an icon and a label.

#include "app/ui/widgets/line_icon.h"

#include <QWidget>

#include <optional>

class QAbstractButton;
class QAction;
class QMenu;

namespace kiveta {

class HomeAppBar : public QWidget
{
    Q_OBJECT
public:
    // Without a menu name the bar has no menu.
    HomeAppBar(const QString &title, const QString &menuName = {}, QWidget *parent = nullptr);

    // None without a menu name.
    QMenu *menu() const { return m_menu; }
    // An item of the menu; its icon is drawn in the theme's colours when the menu opens.
    QAction *addMenuItem(LineIcon icon, const QString &text);
    // Another icon for the item, or its own colour instead of the muted one.
    static void setItemLook(QAction *item, LineIcon icon, std::optional<QColor> colour);
    QAbstractButton *menuButton() const { return m_menuButton; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openMenu();

    QString m_title;
    QMenu *m_menu = nullptr;
    QAbstractButton *m_menuButton = nullptr;
};

} // namespace kiveta
