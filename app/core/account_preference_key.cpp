/*
 * Joins a prefix and an account id into a preference key. A bad id throws and is not rewritten,
 * unlike in accountIdForFileName.
 */
#include "app/core/account_preference_key.h"

#include "app/core/account_file_name.h"

#include <algorithm>

namespace kiveta {

namespace {
bool allowed(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'-';
}
} // namespace

QString accountPreferenceKey(const QString &prefix, const QString &accountId)
{
    // all_of is true for an empty range, so the empty id needs its own test.
    if (accountId.isEmpty() || !std::all_of(accountId.begin(), accountId.end(), allowed))
        throw InvalidArgument(QStringLiteral("accountId"), accountId,
                              QStringLiteral("идентификатор аккаунта не годится для ключа"));
    return prefix + accountId;
}

} // namespace kiveta
