#pragma once
// Failures of the bridge itself, as opposed to the errors the native core reports (CoreError,
// CorePanic and the error enumerations).

#include "app/core/app_enums.h"
#include "app/core/app_exceptions.h"

#include <QByteArray>

namespace kiveta {

// A call the bridge cannot carry out or a reply it does not accept: a disposed handle, arguments
// too large for the wire, an error reply for a function without an error kind, an unknown action.
class CoreBridgeError : public AppException
{
public:
    explicit CoreBridgeError(QString message);
    QString message;
};

// A reply that does not decode: a read past its end, a negative length, text that is not UTF-8,
// an enumeration index outside its members.
class CoreWireError : public AppException
{
public:
    explicit CoreWireError(QString message);
    QString message;
};

// The reply action "stream closed"; no function of the interface streams.
class CoreStreamClosed : public AppException
{
public:
    CoreStreamClosed();
};

// A member of one of the native core's error enumerations, thrown as itself; its text form is
// the member's ("ArchiveError.badKey").
template<typename E>
class CoreEnumError : public AppException
{
public:
    explicit CoreEnumError(E member_)
        : AppException(
              QString::fromLatin1(EnumNames<E>::type.data(), qsizetype(EnumNames<E>::type.size())),
              enumText(member_))
        , member(member_)
    {}
    E member;
};

// The first bytes of a raw reply as hex, for failure texts; the rest is left out so a message
// never carries a whole reply (which may hold plaintext).
QString quotedReply(const QByteArray &reply);

} // namespace kiveta
