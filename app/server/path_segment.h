#pragma once
// Ids placed into REST paths. An id comes from server data or from a scanned code, so it is
// encoded as exactly one segment: a "/" or "?" in it cannot reach another route, and "." or ".."
// (which URL normalisation would resolve against the path) is refused outright.

#include <QString>

namespace kiveta {

// The percent-encoded segment; throws FormatException for an empty id, "." or "..".
QString pathSegment(const QString &id);

} // namespace kiveta
