#include "app/ui/widgets/accessible_button.h"

#include <QAbstractButton>
#include <QPushButton>

#include <set>

namespace kiveta {

AccessibleButton::AccessibleButton(QAbstractButton *button, QAccessible::Role role,
                                   std::function<bool()> busy)
    : QAccessibleWidget(button, role)
    , m_busy(std::move(busy))
{}

QAbstractButton *AccessibleButton::button() const
{
    return static_cast<QAbstractButton *>(widget());
}

QString AccessibleButton::text(QAccessible::Text t) const
{
    QString text = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && text.isEmpty())
        text = button()->text();
    return text;
}

QAccessible::State AccessibleButton::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.busy = m_busy && m_busy();
    if (const auto *push = qobject_cast<const QPushButton *>(button()))
        state.defaultButton = push->isDefault();
    return state;
}

QStringList AccessibleButton::actionNames() const
{
    QStringList names;
    if (widget()->isEnabled())
        names << pressAction();
    return names + QAccessibleWidget::actionNames();
}

void AccessibleButton::doAction(const QString &action)
{
    if (action != pressAction()) {
        QAccessibleWidget::doAction(action);
        return;
    }
    // A click a moment later, as for a stock button: the tool's call returns before the click's
    // work (a dialog, a request) begins.
    if (widget()->isEnabled())
        button()->animateClick();
}

void installAccessibleFactory(QAccessible::InterfaceFactory factory)
{
    // Widgets are built on the UI thread only.
    static std::set<QAccessible::InterfaceFactory> installed;
    if (installed.insert(factory).second)
        QAccessible::installFactory(factory);
}

} // namespace kiveta
