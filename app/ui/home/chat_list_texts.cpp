/*
 * Works out the Russian texts of the chat list's notices and error panel from plain values,
 * keeping no state between calls. Counts and paths are put into fixed sentences, and the time of
 * the last update is worded relative to a "now" the caller passes in. Failures arrive as exception
 * pointers and are rethrown locally to find their type, so no exception of the failure itself
 * leaves these functions.
 */
#include "app/ui/home/chat_list_texts.h"

#include "app/core/app_exceptions.h"
#include "app/ui/widgets/formatters.h"

namespace kiveta {

const QString kEmailNoticeText = QStringLiteral(
    "Подтвердите почту: пока адрес не проверен, забытый пароль вернуть будет нечем. Нажмите, "
    "чтобы получить код.");

// An invalid time counts as unknown, like a missing one, and gives the bare status. Otherwise the
// day comes from dayLabel: "Вчера" at 21:05 ends as ", обновлены вчера в 21:05", while today's
// label is dropped and leaves ", обновлены в 09:05". The comparison needs the exact word dayLabel
// returns; if that changed, today's label would be written out in lower case.
QString offlineStatusText(const std::optional<QDateTime> &updatedAt, const QDateTime &now)
{
    // This build runs on computers only: the device's word is "компьютер", in the genitive.
    const QString status = QStringLiteral("Нет связи. Чаты из памяти компьютера");
    if (!updatedAt || !updatedAt->isValid())
        return status;
    const QString day = dayLabel(*updatedAt, now);
    const QString when =
        day == QStringLiteral("Сегодня") ? QStringLiteral("в") : day.toLower() + QStringLiteral(" в");
    return status + QStringLiteral(", обновлены ") + when + QLatin1Char(' ') +
           updatedAt->toLocalTime().toString(QStringLiteral("HH:mm"));
}

// startedAnew decides first, and the byte count is then not mentioned. There is no wording for an
// undamaged log: any other report, even one with 0 bytes, says that the end is damaged, so call
// this when there is something to report.
QString logOpenReportText(const LogOpenReport &report)
{
    if (report.startedAnew)
        return QStringLiteral("Сохранённые здесь сообщения не открылись — похоже, они от прежней "
                              "установки. История на этом устройстве начнётся заново; нечитаемое "
                              "сохранено рядом (") +
               report.savedPath + QStringLiteral(").");
    return QStringLiteral("Конец сохранённых сообщений повреждён: ") +
           QString::number(report.unreadableBytes) +
           QStringLiteral(" байт не прочитались. Скорее всего, потеряно последнее записанное "
                          "сообщение. Нечитаемое сохранено рядом (") +
           report.savedPath + QStringLiteral(").");
}

QString registrationResetText(RegistrationReset reason)
{
    // There is no default label, so compilers that check enum switches can point out a reason
    // added without a text. The return after the switch covers a value outside the enumerators.
    switch (reason) {
    case RegistrationReset::none:
        return {};
    case RegistrationReset::newDevice:
        return QStringLiteral("Для аккаунта это новое устройство. История приедет из архива, а в "
                              "чаты вас вернут собеседники, когда откроют приложение.");
    case RegistrationReset::keysLost:
        return QStringLiteral("Ключи на этом устройстве потерялись, и регистрация сброшена. "
                              "История приедет из архива, а в чаты вас вернут собеседники.");
    case RegistrationReset::signedInElsewhere:
        return QStringLiteral(
            "В аккаунт входили с другого устройства вместо этого — сейчас чаты снова привязаны к "
            "этому. Членство в них сброшено, и в старые чаты вас придётся пригласить заново. Если "
            "входили не вы — смените пароль.");
    }
    return {};
}

QString unparsedInvitesText(int count)
{
    // The number follows a colon, so the sentence reads correctly for 1, 2 or 5 without changing
    // the noun's ending. Zero is not treated specially; the caller decides whether there is
    // anything to tell.
    return QStringLiteral("Не удалось разобрать приглашений: ") + QString::number(count) +
           QStringLiteral(". Они остались на сервере — можно попробовать обновить позже.");
}

QString catchUpFailuresText(int count, const QString &firstFailure)
{
    QString text = QStringLiteral("Не удалось догнать изменения в чатах: ") +
                   QString::number(count) +
                   QStringLiteral(". Пока это не удалось, в них не прочитать новое и не отправить "
                                  "своё — попробуйте обновить позже.");
    // Added only when there is something to add, so the notice never ends in an empty line.
    if (!firstFailure.isEmpty())
        text += QLatin1Char('\n') + firstFailure;
    return text;
}

QString keyUpdateFailuresText(int count)
{
    return QStringLiteral("Не удалось обновить ключи в чатах: ") + QString::number(count) +
           QStringLiteral(". Скорее всего, вас исключили из группы. Сообщения читаются, но ключи "
                          "здесь больше не обновляются.");
}

ChatListErrorTexts chatListErrorTexts(const std::exception_ptr &failure,
                                      const QString &fallbackText)
{
    ChatListErrorTexts texts;
    QString detail = fallbackText;
    // Rethrowing a null exception_ptr is undefined behaviour, so a failure without an exception
    // skips this and keeps the fallback text as its detail.
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException &error) {
            // A missing status means that no reply came. A 503 has a status, so it counts as a
            // refusal and its message becomes the explanation.
            texts.noConnection = !error.status.has_value();
            detail = error.message;
        } catch (...) {
            detail = failureText(failure);
        }
    }
    if (texts.noConnection) {
        texts.title = QStringLiteral("Нет связи с сервером");
        // The detail collected above is not used here: every lost connection gets the same
        // explanation.
        texts.explanation = QStringLiteral("Сообщения на месте, но список чатов приходит с сервера "
                                           "— без связи его не собрать. Загляните позже.");
    } else {
        texts.title = QStringLiteral("Не удалось подготовить устройство");
        texts.explanation = detail;
    }
    return texts;
}

// Tells the cases apart by exception type alone, so an exception derived from one of the three
// also counts. Anything else, such as a network error, gives false, as does a null pointer, which
// must not be rethrown.
bool isStateLost(const std::exception_ptr &failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const MlsStateUnrecoverable &) {
        return true;
    } catch (const MlsStateUnreadable &) {
        return true;
    } catch (const MessageHistoryUnrecoverable &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace kiveta
