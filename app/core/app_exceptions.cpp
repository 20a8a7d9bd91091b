/*
 * Builds the text of each application failure and turns a caught failure back into text. Each
 * derived constructor passes a type name and a finished text to AppException, then fills its own
 * public fields. The text is fixed at that moment, so changing a field later alters neither text()
 * nor what().
 */
#include "app/core/app_exceptions.h"

#include "app/core/display_name.h"

namespace kiveta {

namespace {
// Writes an absent number as "null": a MessageAlreadyAccepted without a seq reads
// "MessageAlreadyAccepted(null)".
QString orNull(std::optional<qint64> value)
{
    return value ? QString::number(*value) : QStringLiteral("null");
}
} // namespace

QString failureText(std::exception_ptr error)
{
    try {
        // Rethrowing is how the type behind the pointer is recovered. The pointer must not be
        // null, as rethrow_exception requires.
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        // This handler has to stand before the one for std::exception, the base of AppException,
        // or it would never be reached.
        return e.text();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        // Reached for thrown values outside std::exception, such as an int.
        return QStringLiteral("неизвестная ошибка");
    }
}

// m_utf8 is made from m_text because the parameter has been moved from by then, so m_text must
// stay declared before m_utf8. Keeping the bytes as a member lets what() return a pointer that
// outlives the call.
AppException::AppException(QString typeName, QString text)
    : m_typeName(std::move(typeName))
    , m_text(std::move(text))
    , m_utf8(m_text.toUtf8())
{}

// Status 404 gives "ApiException(404): ..." and no status gives "ApiException(null): ...". The
// code and routeUnknown are not in the text; callers read them from the fields. The base is
// initialised before the members, so message_ is copied into the text before it is moved.
ApiException::ApiException(QString message_, std::optional<int> status_,
                           std::optional<QString> code_, bool routeUnknown_)
    : AppException(QStringLiteral("ApiException"),
                   QStringLiteral("ApiException(%1): %2")
                       .arg(status_ ? QString::number(*status_) : QStringLiteral("null"), message_))
    , message(std::move(message_))
    , status(status_)
    , code(std::move(code_))
    , routeUnknown(routeUnknown_)
{}

FormatException::FormatException(QString message_)
    : AppException(QStringLiteral("FormatException"),
                   QStringLiteral("FormatException: ") + message_)
    , message(std::move(message_))
{}

// The reason is left out of the text, so two errors with the same message can differ only in this
// field.
CoreError::CoreError(QString message_, CoreErrorReason reason_)
    : AppException(QStringLiteral("CoreError"), QStringLiteral("CoreError: ") + message_)
    , message(std::move(message_))
    , reason(reason_)
{}

CorePanic::CorePanic(QString message_)
    : AppException(QStringLiteral("CorePanic"), QStringLiteral("CorePanic: ") + message_)
    , message(std::move(message_))
{}

SessionGone::SessionGone()
    : AppException(QStringLiteral("SessionGone"), QStringLiteral("SessionGone"))
{}

StateKeyCorrupted::StateKeyCorrupted(QString message_)
    : AppException(QStringLiteral("StateKeyCorrupted"),
                   QStringLiteral("StateKeyCorrupted: ") + message_)
    , message(std::move(message_))
{}

StoredValueUnreadable::StoredValueUnreadable(QString key_)
    : AppException(QStringLiteral("StoredValueUnreadable"),
                   QStringLiteral("StoredValueUnreadable(%1)").arg(key_))
    , key(std::move(key_))
{}

// The text is a whole sentence for the user and has no type name in it; typeName() still tells the
// type.
AppAlreadyOpen::AppAlreadyOpen()
    : AppException(
          QStringLiteral("AppAlreadyOpen"),
          QStringLiteral("Kiveta уже открыта в другом окне. Закройте его и нажмите «Повторить»."))
{}

DirectChatExists::DirectChatExists(QString groupId_)
    : AppException(QStringLiteral("DirectChatExists"),
                   QStringLiteral("DirectChatExists(%1)").arg(groupId_))
    , groupId(std::move(groupId_))
{}

EpochTaken::EpochTaken(qint64 epoch_)
    : AppException(QStringLiteral("EpochTaken"), QStringLiteral("EpochTaken(%1)").arg(epoch_))
    , epoch(epoch_)
{}

GroupIdentityMismatch::GroupIdentityMismatch(QString groupId_)
    : AppException(
          QStringLiteral("GroupIdentityMismatch"),
          QStringLiteral("GroupIdentityMismatch(%1): сервер выдал чужую группу").arg(groupId_))
    , groupId(std::move(groupId_))
{}

// The namespace is spelled out because the field displayName hides the function of that name here.
// Only the text gets the function's result; the field keeps the name as given.
AlreadyInGroup::AlreadyInGroup(QString displayName_)
    : AppException(QStringLiteral("AlreadyInGroup"),
                   kiveta::displayName(displayName_) + QStringLiteral(" уже в группе"))
    , displayName(std::move(displayName_))
{}

// Uses the refusal's bare message, not its text(), so the HTTP status is absent here and has to be
// read from the refusal field.
RotationRefused::RotationRefused(QString groupId_, ApiException refusal_)
    : AppException(QStringLiteral("RotationRefused"),
                   QStringLiteral("RotationRefused(%1): %2").arg(groupId_, refusal_.message))
    , groupId(std::move(groupId_))
    , refusal(std::move(refusal_))
{}

// The count is made a string so that both values go into one arg call, which fills the places in a
// single pass: a "%2" inside the group id would stay as it is.
EpochRaceLost::EpochRaceLost(QString groupId_, int times_)
    : AppException(QStringLiteral("EpochRaceLost"),
                   QStringLiteral("EpochRaceLost(%1): эпоха занята другими %2 раз подряд")
                       .arg(groupId_, QString::number(times_)))
    , groupId(std::move(groupId_))
    , times(times_)
{}

// The verdict appears as its enumText form, not as a number.
ImpostorDevice::ImpostorDevice(QString memberId_, IdentityVerdict verdict_)
    : AppException(QStringLiteral("ImpostorDevice"),
                   QStringLiteral("ImpostorDevice(%1, %2)").arg(memberId_, enumText(verdict_)))
    , memberId(std::move(memberId_))
    , verdict(verdict_)
{}

// receivedAt is carried only as a field; the text shows just the seq.
MessageAlreadyAccepted::MessageAlreadyAccepted(std::optional<qint64> seq_, QDateTime receivedAt_)
    : AppException(QStringLiteral("MessageAlreadyAccepted"),
                   QStringLiteral("MessageAlreadyAccepted(%1)").arg(orNull(seq_)))
    , seq(seq_)
    , receivedAt(std::move(receivedAt_))
{}

MessageGenerationTaken::MessageGenerationTaken()
    : AppException(QStringLiteral("MessageGenerationTaken"),
                   QStringLiteral("MessageGenerationTaken"))
{}

MessageEpochAhead::MessageEpochAhead(qint64 epoch_)
    : AppException(QStringLiteral("MessageEpochAhead"),
                   QStringLiteral("MessageEpochAhead(%1)").arg(epoch_))
    , epoch(epoch_)
{}

MessageHistoryUnrecoverable::MessageHistoryUnrecoverable(QString path_)
    : AppException(
          QStringLiteral("MessageHistoryUnrecoverable"),
          QStringLiteral("MessageHistoryUnrecoverable: архив %1 есть, ключа к нему нет").arg(path_))
    , path(std::move(path_))
{}

MlsStateUnrecoverable::MlsStateUnrecoverable(QString path_)
    : AppException(
          QStringLiteral("MlsStateUnrecoverable"),
          QStringLiteral("MlsStateUnrecoverable: состояние %1 есть, ключа к нему нет").arg(path_))
    , path(std::move(path_))
{}

// Differs from MlsStateUnrecoverable, which reports a missing key: here opening the state failed,
// and the cause is kept beside the path.
MlsStateUnreadable::MlsStateUnreadable(QString path_, QString failure_)
    : AppException(QStringLiteral("MlsStateUnreadable"),
                   QStringLiteral("MlsStateUnreadable: состояние %1 не открывается (%2)")
                       .arg(path_, failure_))
    , path(std::move(path_))
    , failure(std::move(failure_))
{}

// The text ends in "()" while the type name does not, so the two are not equal; the three receipt
// failures below follow the same form.
PlacesNotSupported::PlacesNotSupported()
    : AppException(QStringLiteral("PlacesNotSupported"), QStringLiteral("PlacesNotSupported()"))
{}

ReceiptsNotSupported::ReceiptsNotSupported()
    : AppException(QStringLiteral("ReceiptsNotSupported"), QStringLiteral("ReceiptsNotSupported()"))
{}

ReceiptSettingChanged::ReceiptSettingChanged()
    : AppException(QStringLiteral("ReceiptSettingChanged"),
                   QStringLiteral("ReceiptSettingChanged()"))
{}

ReceiptGroupTooLarge::ReceiptGroupTooLarge()
    : AppException(QStringLiteral("ReceiptGroupTooLarge"), QStringLiteral("ReceiptGroupTooLarge()"))
{}

// Here, as in SessionGone, the text and the type name are the same.
ArchiveEnvelopeLocked::ArchiveEnvelopeLocked()
    : AppException(QStringLiteral("ArchiveEnvelopeLocked"), QStringLiteral("ArchiveEnvelopeLocked"))
{}

} // namespace kiveta
