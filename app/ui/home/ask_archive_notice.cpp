/*
 * Puts the archive notice to the user as a question with two buttons and turns the integer answer
 * back into the enum.
 */
#include "app/ui/home/ask_archive_notice.h"

#include "app/ui/home/question_dialog.h"

namespace kiveta {

QCoro::Task<std::optional<ArchiveNoticeChoice>> askArchiveNotice(QWidget *context)
{
    // Each button carries its enum value as an int, and the cast at the end relies on that: a
    // button added here needs a value of ArchiveNoticeChoice.
    QList<QuestionAnswer> answers = {
        {QStringLiteral("Не сохранять"), int(ArchiveNoticeChoice::turnOff),
         QuestionAnswer::Look::text,
         QStringLiteral("Выключить архив и удалить сохранённое с сервера")},
        {QStringLiteral("Понятно"), int(ArchiveNoticeChoice::keep), QuestionAnswer::Look::filled},
    };
    // Named first: this compiler mishandles string literal temporaries inside an awaited call.
    QString title = QStringLiteral("Сообщения сохраняются");
    QString text = QStringLiteral("Зашифрованная копия лежит на сервере: на новом телефоне и на "
                                  "компьютере история будет на месте.\n\nКлюч к ней — ваш "
                                  "пароль. Сервер его не знает.");
    const std::optional<int> answer =
        co_await askQuestion(context, std::move(title), std::move(text), std::move(answers));
    // Closing the dialog stays distinct from the keep button, so the caller can show the notice
    // again.
    if (!answer)
        co_return std::nullopt;
    co_return ArchiveNoticeChoice(*answer);
}

} // namespace kiveta
