#pragma once
// Account ids made safe for names of secure-storage entries, stores and files.

#include "app/core/app_exceptions.h"

namespace kiveta {

// An argument outside what the operation accepts: the argument's name, the value given and why.
class InvalidArgument : public AppException
{
public:
    InvalidArgument(QString name, QString value, QString message);
    QString name;
    QString value;
    QString message;
};

// Keeps "A"-"Z", "a"-"z", "0"-"9", "_" and "-", turns every other UTF-16 code unit into "_" (so
// the length stays). Throws InvalidArgument("accountId") for the empty id.
QString accountIdForFileName(const QString &accountId);

} // namespace kiveta
