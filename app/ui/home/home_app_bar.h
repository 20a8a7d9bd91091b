#pragma once
// A section's bar: the section's title and, when the section has one, a menu button that opens
// a list of items, each an icon and a label.

#include <QWidget>

class QAbstractButton;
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
