#pragma once
// Enter and Return press the application's painted buttons as Space presses every button, so a
// keyboard user reaches each one both ways.

class QAbstractButton;
class QKeyEvent;

namespace kiveta {

// Clicks `button` when `event` is Enter or Return; false (nothing done) for any other key.
bool clickOnEnter(QAbstractButton &button, const QKeyEvent &event);

} // namespace kiveta
