#pragma once
// The program's icon in the desktop's notification area, with its tooltip and context menu (on
// Linux Qt speaks StatusNotifierItem over D-Bus where the desktop has a tray host). The icon is
// built only on show(): creating it costs round trips to the desktop's tray service, which must
// not come before the window's first frame. Until then the setters only keep their values.

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace kiveta::host {

class SystemTray : public QObject
{
    Q_OBJECT
public:
    // An entry of the context menu; an empty key makes a separator.
    struct MenuEntry
    {
        QString key;
        QString label;
    };

    explicit SystemTray(QObject *parent = nullptr);
    ~SystemTray() override;

    // Refuses a file that is not there, so the desktop is never handed an empty icon.
    void setIcon(const QString &file);
    void setToolTip(const QString &text);
    void setMenu(const QList<MenuEntry> &entries);
    void show();
    // Takes the icon off the desktop for good (the program is ending).
    void destroy();

    // Whether a hidden window can be brought back: the icon is up and the desktop has a tray
    // that shows it. Asked afresh each time, as a tray host may come and go.
    bool isAvailable() const;
    QString iconFile() const { return m_iconFile; }

signals:
    // The icon was activated with the primary button.
    void clicked();
    void menuItemClicked(const QString &key);

private:
    void buildMenu();

    QString m_iconFile;
    QString m_toolTip;
    QList<MenuEntry> m_entries;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    bool m_destroyed = false;
};

} // namespace kiveta::host
