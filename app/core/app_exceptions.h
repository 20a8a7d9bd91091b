#pragma once
// The application's own failure types. Each carries its fields and a fixed text form (type name
// and fields); describing a failure for diagnostics uses only the type name.

#include "app/core/app_enums.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <exception>
#include <optional>

namespace kiveta {

// The text form of any failure: an application exception's own text, otherwise the message of a
// standard exception. For what the user or a local note is told, never for the diagnostics
// ring, which records type names only.
QString failureText(std::exception_ptr error);

class AppException : public std::exception
{
public:
    AppException(QString typeName, QString text);
    const QString &typeName() const { return m_typeName; }
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_typeName;
    QString m_text;
    QByteArray m_utf8;
};

// A failed REST call: the user-facing Russian message, the HTTP status (none when no reply
// arrived), the server's error code and whether the server did not know the route.
class ApiException : public AppException
{
public:
    ApiException(QString message, std::optional<int> status = std::nullopt,
                 std::optional<QString> code = std::nullopt, bool routeUnknown = false);
    QString message;
    std::optional<int> status;
    std::optional<QString> code;
    bool routeUnknown;
};

// Wire data of the wrong shape.
class FormatException : public AppException
{
public:
    explicit FormatException(QString message);
    QString message;
};

// A failure the native core reported (its error kind is a text).
// A failure the native core reports: its text for logs and people, its reason for callers that
// act on it.
class CoreError : public AppException
{
public:
    explicit CoreError(QString message, CoreErrorReason reason = CoreErrorReason::unclassified);
    QString message;
    CoreErrorReason reason;
};

// A panic inside the native core; the library stays usable.
class CorePanic : public AppException
{
public:
    explicit CorePanic(QString message);
    QString message;
};

class SessionGone : public AppException
{
public:
    SessionGone();
};

class StateKeyCorrupted : public AppException
{
public:
    explicit StateKeyCorrupted(QString message);
    QString message;
};

// A change refused because the stored value it would replace cannot be read: writing over it
// would lose everything it may still hold.
class StoredValueUnreadable : public AppException
{
public:
    explicit StoredValueUnreadable(QString key);
    QString key;
};

class AppAlreadyOpen : public AppException
{
public:
    AppAlreadyOpen();
};

class DirectChatExists : public AppException
{
public:
    explicit DirectChatExists(QString groupId);
    QString groupId;
};

class EpochTaken : public AppException
{
public:
    explicit EpochTaken(qint64 epoch);
    qint64 epoch;
};

class GroupIdentityMismatch : public AppException
{
public:
    explicit GroupIdentityMismatch(QString groupId);
    QString groupId;
};

// Its text is a notice for people, so the name in it is shown isolated (displayName).
class AlreadyInGroup : public AppException
{
public:
    explicit AlreadyInGroup(QString displayName);
    QString displayName;
};

class RotationRefused : public AppException
{
public:
    RotationRefused(QString groupId, ApiException refusal);
    QString groupId;
    ApiException refusal;
};

class EpochRaceLost : public AppException
{
public:
    EpochRaceLost(QString groupId, int times);
    QString groupId;
    int times;
};

class ImpostorDevice : public AppException
{
public:
    ImpostorDevice(QString memberId, IdentityVerdict verdict);
    QString memberId;
    IdentityVerdict verdict;
};

class MessageAlreadyAccepted : public AppException
{
public:
    MessageAlreadyAccepted(std::optional<qint64> seq, QDateTime receivedAt);
    std::optional<qint64> seq;
    QDateTime receivedAt;
};

class MessageGenerationTaken : public AppException
{
public:
    MessageGenerationTaken();
};

class MessageEpochAhead : public AppException
{
public:
    explicit MessageEpochAhead(qint64 epoch);
    qint64 epoch;
};

class MessageHistoryUnrecoverable : public AppException
{
public:
    explicit MessageHistoryUnrecoverable(QString path);
    QString path;
};

class MlsStateUnrecoverable : public AppException
{
public:
    explicit MlsStateUnrecoverable(QString path);
    QString path;
};

class MlsStateUnreadable : public AppException
{
public:
    MlsStateUnreadable(QString path, QString failure);
    QString path;
    QString failure;
};

class PlacesNotSupported : public AppException
{
public:
    PlacesNotSupported();
};

class ReceiptsNotSupported : public AppException
{
public:
    ReceiptsNotSupported();
};

class ReceiptSettingChanged : public AppException
{
public:
    ReceiptSettingChanged();
};

class ReceiptGroupTooLarge : public AppException
{
public:
    ReceiptGroupTooLarge();
};

class ArchiveEnvelopeLocked : public AppException
{
public:
    ArchiveEnvelopeLocked();
};

} // namespace kiveta
