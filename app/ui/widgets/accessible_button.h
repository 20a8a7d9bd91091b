#pragma once
// The accessibility interface of the application's own painted buttons: the label as the name,
// a spinner shown instead of the label as the busy state, and a press action as a click has.

#include <QAccessibleWidget>

#include <functional>

class QAbstractButton;

namespace kiveta {

class AccessibleButton : public QAccessibleWidget
{
public:
    AccessibleButton(QAbstractButton *button, QAccessible::Role role,
                     std::function<bool()> busy = {});

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &action) override;

private:
    QAbstractButton *button() const;

    std::function<bool()> m_busy;
};

// Installs an interface factory once; a widget class calls it when its first instance is built.
void installAccessibleFactory(QAccessible::InterfaceFactory factory);

} // namespace kiveta
