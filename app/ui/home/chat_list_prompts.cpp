/*
 * Supplies the chat list's questions as callbacks bound to one widget. Each callback puts its text
 * together from its arguments and hands it to confirmDialog, pickIsland or the snack bar; the
 * island editor comes ready from IslandEditing. The questions are coroutines, so their answers
 * arrive later, when the widget or the islands may have changed. For that reason the callbacks
 * hold a QPointer and ask for the layout at the time of the call.
 */
#include "app/ui/home/chat_list_prompts.h"

#include "app/ui/home/chat_menu_entries.h"
#include "app/ui/home/menu_sheet.h"
#include "app/ui/home/question_dialog.h"
#include "app/ui/islands/island_editing.h"
#include "app/ui/widgets/app_dialog.h"
#include "app/ui/widgets/filled_button.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/text_button.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace kiveta {

namespace {

QString quoted(const QString &text)
{
    return QStringLiteral("«") + text + QStringLiteral("»");
}

// The result has distinct meanings: nullopt is no choice, an empty string is leaving the island,
// kNewIslandChoice asks for a new one, and other values are the id of the island picked. A caller
// must not treat the empty string as a cancel. The parameters are taken by value because a
// coroutine's references could dangle once it is suspended.
QCoro::Task<std::optional<QString>> pickIsland(QPointer<QWidget> context, IslandLayout layout,
                                               std::optional<QString> current)
{
    // The pointer is null once the widget is destroyed, and then there is nothing to show the
    // sheet over.
    if (!context)
        co_return std::nullopt;
    const MenuSheetModel picker = islandPicker(layout, current);
    const std::optional<int> chosen =
        co_await showMenuSheet(picker, context, QStringLiteral("На остров"));
    if (!chosen)
        co_return std::nullopt;
    // The chosen number is an index into the model the sheet was given. The model lives in the
    // coroutine's frame, so it is still there after the wait.
    const MenuEntry &entry = picker.entries[*chosen];
    switch (entry.action) {
    case MenuAction::pickIsland:
        co_return entry.islandId;
    case MenuAction::leaveIsland:
        co_return QString();
    case MenuAction::newIsland:
        co_return ChatListActions::kNewIslandChoice;
    default:
        co_return std::nullopt;
    }
}

} // namespace

QCoro::Task<bool> confirmDialog(QWidget *context, QString title, QString text,
                                QString confirmLabel, bool filled)
{
    // The numbers are the answers' values: 0 for the cancel button, 1 for the confirming one. The
    // return below tests for 1, so the two must change together.
    QList<QuestionAnswer> answers = {
        {QStringLiteral("Отмена"), 0, QuestionAnswer::Look::text, {}, true},
        {confirmLabel, 1, filled ? QuestionAnswer::Look::filled : QuestionAnswer::Look::text},
    };
    const std::optional<int> answer =
        co_await askQuestion(context, std::move(title), std::move(text), std::move(answers));
    // An optional without a value compares unequal to 1, so a question that ends with no answer
    // counts as a no, just like 0.
    co_return answer == 1;
}

HomeChatPrompts homeChatPromptsOver(QWidget *widget, std::function<IslandLayout()> layout)
{
    // Captured by copy in the callbacks below, so one called after the widget's destruction sees
    // null and not a dangling pointer. The callbacks are ordinary lambdas that pass their captures
    // on as arguments; one that awaited by itself would depend on its closure still existing when
    // it resumes.
    const QPointer<QWidget> context(widget);
    HomeChatPrompts prompts;
    ChatListPrompts &list = prompts.list;
    list.islandEditor = IslandEditing::editorOver(widget);
    // The second argument is left unnamed because the wording does not depend on it: the chats
    // stay in the list, however many there are.
    list.confirmRemoveIsland = [context](Island island, qsizetype) {
        return confirmDialog(context, QStringLiteral("Убрать остров ") + quoted(island.title) +
                                          QLatin1Char('?'),
                             QStringLiteral("Чаты останутся в списке и разойдутся по нему по "
                                            "свежести. Разложить их обратно придётся вручную."),
                             QStringLiteral("Убрать"), false);
    };
    // Calls layout each time the picker opens, so it offers the islands of that moment and not
    // those from when the prompts were made.
    list.islandPicker = [context, layout](std::optional<QString> current) {
        return pickIsland(context, layout(), std::move(current));
    };
    list.confirmDeleteSoloChat = [context](QString title) {
        return confirmDialog(context, QStringLiteral("Удалить ") + quoted(title) + QLatin1Char('?'),
                             QStringLiteral("Все сообщения этого чата удалятся навсегда — "
                                            "вернуть их будет нечем."),
                             QStringLiteral("Удалить"), true);
    };
    list.confirmTurnOffSoloIsland = [context, layout](qsizetype chats) {
        const Island *solo = layout().soloIsland();
        const QString title = solo ? solo->title : IslandLayout::kSoloTitle;
        // The count decides how grave the warning is: with 3 chats it says that all of them (3)
        // are deleted for good, with 0 just that the island disappears.
        const QString text =
            chats > 0 ? QStringLiteral("Все чаты на острове (%1) удалятся навсегда, вместе с "
                                       "сообщениями. Вернуть их будет нечем.")
                            .arg(chats)
                      : QStringLiteral("Остров исчезнет из списка чатов.");
        return confirmDialog(context, QStringLiteral("Выключить ") + quoted(title) +
                                          QLatin1Char('?'),
                             text, QStringLiteral("Выключить"), true);
    };
    list.confirmLeaveChat = [context](GroupRecord chat, QString title, bool peerGone) {
        // A departed peer is tested before the kind of chat, since the promise that a direct chat
        // comes back with a new message would then be false. The question and the button label
        // depend on the kind of chat alone.
        QString text;
        if (peerGone)
            text = QStringLiteral("Сообщения удалятся с этого устройства. Собеседника в чате уже "
                                  "нет, новые сюда не придут.");
        else if (chat.isDirect)
            text = QStringLiteral("Сообщения с ") + quoted(title) +
                   QStringLiteral(" удалятся с этого устройства. Напишет снова — чат вернётся "
                                  "пустым.");
        else
            text = QStringLiteral("Сообщения ") + quoted(title) +
                   QStringLiteral(" удалятся с этого устройства. Вернуться можно только по "
                                  "новому приглашению.");
        return confirmDialog(context,
                             chat.isDirect ? QStringLiteral("Удалить чат?")
                                           : QStringLiteral("Выйти из группы?"),
                             text,
                             chat.isDirect ? QStringLiteral("Удалить") : QStringLiteral("Выйти"),
                             true);
    };
    // A notice may come after the widget is gone; its text is then dropped.
    list.snackBar = [context](QString text) {
        if (context)
            showSnackText(context, text);
    };
    prompts.confirmForgetChat = [context](QString title) {
        return confirmDialog(context, QStringLiteral("Удалить чат?"),
                             QStringLiteral("Сообщения ") + quoted(title) +
                                 QStringLiteral(" удалятся с этого устройства, и открыть их "
                                                "здесь будет больше нечем."),
                             QStringLiteral("Удалить"), true);
    };
    return prompts;
}

} // namespace kiveta
