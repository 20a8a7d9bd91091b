/*
 * Turns an Enter or Return key event into a button click.
 */
#include "app/ui/widgets/click_on_enter.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace kiveta {

bool clickOnEnter(QAbstractButton &button, const QKeyEvent &event)
{
    if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter)
        return false;
    // A disabled button ignores click(), yet the key still counts as handled.
    button.click();
    return true;
}

} // namespace kiveta
