/*
 * Walks a window's accessibility tree and acts on the nodes found there. shownAccessibles gathers
 * the nodes afresh on each call, and both the lookup by role and name and the search for unnamed
 * controls filter that list. The two acting functions throw std::logic_error when the node is null
 * or lacks the interface they need, so the result of a failed lookup can be passed straight to
 * them. shownDialog goes through the top-level widgets instead and can wait for a dialog to
 * appear.
 */
#include "app/testing/accessible_tree.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

#include <QDebug>
#include <QWidget>

#include <stdexcept>

namespace kiveta::testing {

namespace {

// Depth first, a parent before its children. An invisible node cuts off its whole subtree, so a
// child that calls itself visible under a hidden parent is not collected.
void collect(QAccessibleInterface *node, std::vector<QAccessibleInterface *> &found)
{
    if (!node || !node->isValid() || node->state().invisible)
        return;
    found.push_back(node);
    for (int i = 0; i < node->childCount(); ++i)
        collect(node->child(i), found);
}

// The listed roles count as controls whatever actions they offer; a node of another role is judged
// by its actions.
bool isControl(QAccessibleInterface *node)
{
    switch (node->role()) {
    case QAccessible::EditableText:
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Link:
    case QAccessible::MenuItem:
    case QAccessible::ComboBox:
    case QAccessible::PageTab:
        return true;
    default:
        break;
    }
    // A plain widget that takes the focus offers "set focus" only; anything more is a control.
    const QAccessibleActionInterface *actions = node->actionInterface();
    if (!actions)
        return false;
    QStringList names = actions->actionNames();
    names.removeAll(QAccessibleActionInterface::setFocusAction());
    return !names.isEmpty();
}

} // namespace

std::vector<QAccessibleInterface *> shownAccessibles(QWidget *window)
{
    std::vector<QAccessibleInterface *> found;
    collect(QAccessible::queryAccessibleInterface(window), found);
    return found;
}

QAccessibleInterface *findAccessible(QWidget *window, QAccessible::Role role, const QString &name)
{
    for (QAccessibleInterface *node : shownAccessibles(window)) {
        if (node->role() == role && node->text(QAccessible::Name) == name)
            return node;
    }
    return nullptr;
}

std::vector<std::string> unnamedControls(QWidget *window)
{
    std::vector<std::string> unnamed;
    for (QAccessibleInterface *node : shownAccessibles(window)) {
        // The name is trimmed first, so one made of spaces counts as missing.
        if (!isControl(node) || !node->text(QAccessible::Name).trimmed().isEmpty())
            continue;
        QString entry;
        QDebug(&entry).nospace() << node->role() << ' '
                                 << (node->object() ? node->object()->metaObject()->className()
                                                    : "(no object)");
        unnamed.push_back(entry.toStdString());
    }
    return unnamed;
}

void replaceAccessibleText(QAccessibleInterface *field, const QString &text)
{
    if (!field || !field->editableTextInterface() || !field->textInterface())
        throw std::logic_error("the control takes no text through the accessibility interface");
    field->editableTextInterface()->replaceText(0, field->textInterface()->characterCount(), text);
}

void pressAccessible(QAccessibleInterface *control)
{
    if (!control || !control->actionInterface() ||
        !control->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()))
        throw std::logic_error("the control offers no press action");
    control->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

QDialog *shownDialog(const QString &name, std::chrono::milliseconds wait)
{
    QDialog *found = nullptr;
    // The loop goes on after a match, so with several matches the last in the order of
    // topLevelWidgets is kept.
    const auto look = [&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QDialog *>(widget);
                dialog && dialog->isVisible() && (name.isEmpty() || dialog->accessibleName() == name))
                found = dialog;
        return found != nullptr;
    };
    // qWaitFor processes events between its looks, which lets a dialog opened by a queued click
    // appear. Its result can be dropped because found already tells the outcome. With a zero wait
    // there is just one look.
    if (!look() && wait.count() > 0)
        static_cast<void>(QTest::qWaitFor(look, int(wait.count())));
    return found;
}

} // namespace kiveta::testing
