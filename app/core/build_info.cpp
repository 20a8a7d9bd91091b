/*
 * Reports the build, from macros set at compile time, and the running system, asked from Qt.
 */
#include "app/core/build_info.h"

#include <QSysInfo>

namespace kiveta {

QString appVersion()
{
    return QStringLiteral(KIVETA_VERSION);
}

QString appBuildNumber()
{
    return QStringLiteral(KIVETA_BUILD_NUMBER);
}

QString buildText()
{
    // Built on the first call; version 1.2 with build 7 gives "1.2+7".
    static const QString text = appVersion() + QLatin1Char('+') + appBuildNumber();
    return text;
}

QString platformText()
{
    return QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::prettyProductName() +
           QStringLiteral(" (") + QSysInfo::kernelVersion() + QLatin1Char(')');
}

} // namespace kiveta
