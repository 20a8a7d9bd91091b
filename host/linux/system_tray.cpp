/*
 * Holds the tray icon's picture, text and menu entries as plain values and mirrors them into Qt's
 * icon and menu while those exist. show() builds both from the stored values, once; from then on
 * each setter updates the stored value and the live object. After destroy() a further show() does
 * nothing.
 */
#include "host/linux/system_tray.h"

#include <QFileInfo>
#include <QMenu>
#include <QSystemTrayIcon>

#include <stdexcept>

namespace kiveta::host {

SystemTray::SystemTray(QObject *parent)
    : QObject(parent)
{}

SystemTray::~SystemTray() = default;

void SystemTray::setIcon(const QString &file)
{
    // Only looked up here: the picture itself is read once the icon is built.
    if (!QFileInfo(file).isFile())
        throw std::runtime_error("no tray picture at " + file.toStdString());
    // Reached only when the file exists, so a refused file leaves the earlier picture in place.
    m_iconFile = file;
    if (m_icon)
        m_icon->setIcon(QIcon(file));
}

void SystemTray::setToolTip(const QString &text)
{
    m_toolTip = text;
    if (m_menu)
        m_menu->setAccessibleName(text);
    if (m_icon)
        m_icon->setToolTip(text);
}

void SystemTray::setMenu(const QList<MenuEntry> &entries)
{
    m_entries = entries;
    if (m_menu)
        buildMenu();
}

void SystemTray::show()
{
    if (m_icon || m_destroyed)
        return;
    m_menu = std::make_unique<QMenu>();
    // Read out as the program's name; each entry reads its label.
    m_menu->setAccessibleName(m_toolTip);
    buildMenu();
    m_icon = std::make_unique<QSystemTrayIcon>(QIcon(m_iconFile));
    m_icon->setToolTip(m_toolTip);
    // The icon does not take ownership of the menu, so the menu has to outlive it: destroy()
    // resets m_icon first, and the members' order does the same in the destructor.
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    emit clicked();
            });
    m_icon->show();
}

void SystemTray::destroy()
{
    m_destroyed = true;
    m_icon.reset();
    m_menu.reset();
}

bool SystemTray::isAvailable() const
{
    return m_icon && m_icon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTray::buildMenu()
{
    // Deletes the actions the menu owns, and their connections with them, so the old keys are no
    // longer reported.
    m_menu->clear();
    for (const MenuEntry &entry : m_entries) {
        if (entry.key.isEmpty()) {
            m_menu->addSeparator();
            continue;
        }
        QAction *action = m_menu->addAction(entry.label);
        const QString key = entry.key;
        connect(action, &QAction::triggered, this, [this, key] { emit menuItemClicked(key); });
    }
}

} // namespace kiveta::host
