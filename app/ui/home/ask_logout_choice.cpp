/*
 * Offers three answers in a dialog and turns the chosen int back into a LogoutChoice, with both
 * cancelling and closing the dialog ending as no choice.
 */
#include "app/ui/home/ask_logout_choice.h"

#include "app/ui/home/question_dialog.h"

namespace kiveta {

QCoro::Task<std::optional<LogoutChoice>> askLogoutChoice(QWidget *context)
{
    // Must differ from the int value of both LogoutChoice members, because all three answers come
    // back through the same int.
    constexpr int kCancel = -1;
    QList<QuestionAnswer> answers = {
        {QStringLiteral("Отмена"), kCancel, QuestionAnswer::Look::text, {}, true},
        {QStringLiteral("Выйти"), int(LogoutChoice::keepData), QuestionAnswer::Look::filled,
         QStringLiteral("Данные аккаунта остаются на этом компьютере зашифрованными")},
        {QStringLiteral("Выйти и стереть"), int(LogoutChoice::wipeData),
         QuestionAnswer::Look::warning,
         QStringLiteral("Стирает всё, что аккаунт хранит на этом компьютере")},
    };
    // Named first: this compiler mishandles string literal temporaries inside an awaited call.
    QString title = QStringLiteral("Выйти из аккаунта?");
    QString text = QStringLiteral("Сообщения останутся здесь зашифрованными и вернутся при "
                                  "входе.\n\nУстройство чужое — выберите «Выйти и стереть».");
    const std::optional<int> answer =
        co_await askQuestion(context, std::move(title), std::move(text), std::move(answers));
    // Tested before the cast below, so that -1 never becomes a LogoutChoice; an empty answer and
    // the cancel button are the same to the caller.
    if (!answer || *answer == kCancel)
        co_return std::nullopt;
    co_return LogoutChoice(*answer);
}

} // namespace kiveta
