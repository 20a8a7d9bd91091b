#include "app/crypto/group_failure_text.h"

#include "app/core/app_exceptions.h"
#include "app/core/crash_log.h"

#include <QRegularExpression>
#include <QStringList>

#include <utility>

namespace kiveta {

QString describeGroupFailure(std::exception_ptr error)
{
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const CoreError &core) {
        message = core.message;
    } catch (...) {
        return describeError(error);
    }
    // Searched in this order: the first phrase the message contains decides.
    static const std::pair<const char *, const char *> kPhrases[] = {
        {"group not found", "группы нет в состоянии MLS"},
        {"malformed message", "сообщение не разобралось"},
        {"expected an application message", "служебное сообщение, а не текст"},
        {"NoPastEpochData", "эпоха слишком далеко позади, секретов уже нет"},
        {"WrongEpoch", "эпоха сообщения не совпала с нашей"},
        {"TooDistantInThePast", "секретов этой эпохи уже нет"},
        {"TooDistantInTheFuture", "номер слишком далеко впереди"},
        {"GenerationOutOfBound", "секрета на этот номер нет"},
        {"SecretReuseError", "секрет уже потрачен, ratchet сдвинут"},
        {"AeadError", "шифротекст не сошёлся"},
        {"InvalidSignature", "подпись не сошлась"},
        {"UnknownMember", "отправитель не в группе"},
        {"WrongGroupId", "сообщение чужой группы"},
    };
    for (const auto &[phrase, text] : kPhrases) {
        if (message.contains(QLatin1String(phrase)))
            return QString::fromUtf8(text);
    }
    static const QRegularExpression word(QStringLiteral("[A-Z][A-Za-z]{2,}"));
    QStringList words;
    for (auto it = word.globalMatch(message); it.hasNext() && words.size() < 4;)
        words.append(it.next().captured());
    if (words.isEmpty())
        return QStringLiteral("причина не разобрана");
    return QStringLiteral("незнакомый отказ: ") + words.join(QLatin1Char('/'));
}

} // namespace kiveta
