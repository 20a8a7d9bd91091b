#pragma once
// Names of the preferences that belong to one account: a fixed prefix and the account id as the
// server gives it. The id is checked first, so that no id can reach the key of another account
// or another store ("layout_base_" + "v2_" + id is a different preference).

#include <QString>

namespace kiveta {

// Throws InvalidArgument("accountId") for an empty id or one with a character outside "A"-"Z",
// "a"-"z", "0"-"9" and "-".
QString accountPreferenceKey(const QString &prefix, const QString &accountId);

} // namespace kiveta
