#pragma once
// Dialogs and modal pages. A dialog is closed with a value (popWithTrue, popWithFalse, popWith);
// closed any other way (Escape, the window's close button) it yields none, which yes/no callers
// read as "no".

#include <QColor>
#include <QCoro/QCoroTask>
#include <QVariant>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace kiveta {

// Builds the dialog's content; the dialog is given so the content can close it.
using DialogBuilder = std::function<QWidget *(QDialog &dialog)>;

struct DialogOptions
{
    // On the whole window; off, the dialog belongs to the page that asked for it.
    bool rootNavigator = true;
    // Laid over the window while the dialog is open; none leaves the window as it is.
    std::optional<QColor> barrierColor;
};

QCoro::Task<std::optional<QVariant>> showAppDialog(DialogBuilder builder, QWidget *context,
                                                   DialogOptions options = {});

// A page shown as a dialog: at most 420 wide and 0.8 of the screen height, scrolling vertically.
QCoro::Task<std::optional<QVariant>> presentModal(DialogBuilder builder, QWidget *context);

// Close the dialog that holds `inDialog` with the value.
void popWith(QWidget *inDialog, QVariant value);
void popWithTrue(QWidget *inDialog);
void popWithFalse(QWidget *inDialog);

} // namespace kiveta
