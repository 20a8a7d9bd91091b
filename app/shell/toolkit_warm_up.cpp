#include "app/shell/toolkit_warm_up.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QThreadPool>

namespace kiveta {

void warmUpToolkit()
{
    // The font database is shared by every thread and guarded by the toolkit, so the UI thread
    // later finds it ready (or waits for the rest of the work).
    QThreadPool::globalInstance()->start([] {
        QFontDatabase::families();
        QFont font = QGuiApplication::font();
        QFontMetrics(font).height();
        font.setBold(true);
        QFontMetrics(font).height();
    });
}

} // namespace kiveta
