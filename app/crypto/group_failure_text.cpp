/*
 * Turns a caught exception into one short line of text, trying three sources in turn. A CoreError
 * gives up its reason and message; a reason with a fixed text in reasonText decides the result by
 * itself. Without such a text, up to four capitalised words are picked out of the message. An
 * exception of another type goes to describeError unchanged.
 */
#include "app/crypto/group_failure_text.h"

#include "app/core/app_exceptions.h"
#include "app/core/crash_log.h"

#include <QRegularExpression>
#include <QStringList>

namespace kiveta {

namespace {

// The reasons with a text of their own; the others are described by the words of their message.
const char *reasonText(CoreErrorReason reason)
{
    // There is no default branch, so a compiler that checks enum switches can point at a newly
    // added reason that is not handled here.
    switch (reason) {
    case CoreErrorReason::groupNotFound:
        return "группы нет в состоянии MLS";
    case CoreErrorReason::malformedMessage:
        return "сообщение не разобралось";
    case CoreErrorReason::notApplicationMessage:
        return "служебное сообщение, а не текст";
    case CoreErrorReason::noPastEpochData:
        return "эпоха слишком далеко позади, секретов уже нет";
    case CoreErrorReason::wrongEpoch:
        return "эпоха сообщения не совпала с нашей";
    case CoreErrorReason::tooDistantInThePast:
        return "секретов этой эпохи уже нет";
    case CoreErrorReason::tooDistantInTheFuture:
        return "номер слишком далеко впереди";
    case CoreErrorReason::generationOutOfBound:
        return "секрета на этот номер нет";
    case CoreErrorReason::secretReuse:
        return "секрет уже потрачен, ratchet сдвинут";
    case CoreErrorReason::aeadFailure:
        return "шифротекст не сошёлся";
    case CoreErrorReason::invalidSignature:
        return "подпись не сошлась";
    case CoreErrorReason::unknownMember:
        return "отправитель не в группе";
    case CoreErrorReason::wrongGroupId:
        return "сообщение чужой группы";
    // A null return is the signal for describeGroupFailure to fall back to the words of the
    // message.
    case CoreErrorReason::unclassified:
    case CoreErrorReason::entryNotFound:
    case CoreErrorReason::noMatchingKeyPackage:
    case CoreErrorReason::welcomeAlreadyUsed:
    case CoreErrorReason::signatureKeyDiffers:
        return nullptr;
    }
    return nullptr;
}

} // namespace

QString describeGroupFailure(std::exception_ptr error)
{
    QString message;
    CoreErrorReason reason = CoreErrorReason::unclassified;
    try {
        // Rethrowing is the way to get at the type behind an exception_ptr. The pointer must not
        // be null, which std::rethrow_exception does not allow.
        std::rethrow_exception(error);
    } catch (const CoreError &core) {
        message = core.message;
        reason = core.reason;
    } catch (...) {
        return describeError(error);
    }
    if (const char *text = reasonText(reason))
        return QString::fromUtf8(text);
    // A word is an ASCII capital followed by at least two ASCII letters: "Db Error at LeafNode 42"
    // gives "Error/LeafNode", as "Db" is too short.
    static const QRegularExpression word(QStringLiteral("[A-Z][A-Za-z]{2,}"));
    QStringList words;
    for (auto it = word.globalMatch(message); it.hasNext() && words.size() < 4;)
        words.append(it.next().captured());
    if (words.isEmpty())
        return QStringLiteral("причина не разобрана");
    return QStringLiteral("незнакомый отказ: ") + words.join(QLatin1Char('/'));
}

} // namespace kiveta
