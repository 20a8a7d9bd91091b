#pragma once
// What this build is and where it runs.

#include <QString>

namespace kiveta {

QString appVersion();
QString appBuildNumber();
// Version and build number joined by "+", read once per process.
QString buildText();
// The operating system this process runs on, for diagnostics ("linux …").
QString platformText();

} // namespace kiveta
