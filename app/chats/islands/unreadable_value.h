#pragma once
// A stored value that cannot be read is kept as it is: nothing is written over it, since a
// whole-value write would replace everything it may still hold with one new entry. Each such
// value is reported once per run of the program.

#include <QString>

namespace kiveta {

// `what` names the value without the account it belongs to.
void reportUnreadableOnce(const QString &key, const QString &what);

} // namespace kiveta
