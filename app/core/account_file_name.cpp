/*
 * Maps an account id to a name of plain ASCII characters and builds the exception for a refused
 * argument. The mapping cannot be undone: "a.b" and "a/b" both give "a_b".
 */
#include "app/core/account_file_name.h"

namespace kiveta {

// The base text is formatted first, while the arguments are still whole; only then are they moved
// into the fields.
InvalidArgument::InvalidArgument(QString name_, QString value_, QString message_)
    : AppException(QStringLiteral("InvalidArgument"),
                   QStringLiteral("InvalidArgument(%1): %2: %3").arg(name_, message_, value_))
    , name(std::move(name_))
    , value(std::move(value_))
    , message(std::move(message_))
{}

QString accountIdForFileName(const QString &accountId)
{
    if (accountId.isEmpty())
        throw InvalidArgument(QStringLiteral("accountId"), accountId,
                              QStringLiteral("пустой идентификатор аккаунта"));
    QString safe = accountId;
    for (QChar &unit : safe) {
        const char16_t c = unit.unicode();
        const bool kept = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                          (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
        if (!kept)
            unit = QLatin1Char('_');
    }
    return safe;
}

} // namespace kiveta
