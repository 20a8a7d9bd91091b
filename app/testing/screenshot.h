#pragma once
// Saves a widget as a PNG among the test artefacts (KIVETA_ARTIFACTS_DIR), for a person to look at.

#include <QString>

class QWidget;

namespace kiveta::testing {

// Renders the widget at the given device pixel ratio; returns the file written.
QString saveScreenshot(QWidget *widget, const QString &name, qreal devicePixelRatio = 1.0);

} // namespace kiveta::testing
