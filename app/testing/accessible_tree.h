#pragma once
// A window's controls as an assistive tool reaches them: through the accessibility interfaces
// only, found by role and accessible name, filled and pressed through those interfaces.

#include <QAccessible>
#include <QString>

#include <chrono>
#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace kiveta::testing {

// The interfaces under the window that are not hidden, in tree order.
std::vector<QAccessibleInterface *> shownAccessibles(QWidget *window);

// The shown interface with the role and name; null when there is none.
QAccessibleInterface *findAccessible(QWidget *window, QAccessible::Role role, const QString &name);

// The shown controls (those that take text or offer an action) without a name, each as its role
// and class, so a failure says which one.
std::vector<std::string> unnamedControls(QWidget *window);

// Replaces the whole text through the editable-text interface.
void replaceAccessibleText(QAccessibleInterface *field, const QString &text);

// Runs the press action, as an assistive tool does (buttons click a moment later).
void pressAccessible(QAccessibleInterface *control);

// The shown dialog with the accessible name (any shown dialog for an empty name), waited for up
// to the time given; the one shown last when there are several, null when none came.
QDialog *shownDialog(const QString &name = QString(),
                     std::chrono::milliseconds wait = std::chrono::milliseconds(0));

} // namespace kiveta::testing
