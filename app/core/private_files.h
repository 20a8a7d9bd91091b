#pragma once
// Files only the user can read, written so that a crash never leaves a half-written file.

#include <QByteArray>
#include <QString>

namespace kiveta {

// Creates the folder (and its parents) and limits it to the user (0700).
bool ensurePrivateFolder(const QString &path);
// Writes "<path>.tmp" (0600), flushes it to disk and renames it over the path; throws on failure.
void writeFileAtomically(const QString &path, const QByteArray &contents);

} // namespace kiveta
