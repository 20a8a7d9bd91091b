#pragma once
// The questions the chat list's actions ask, shown over the home screen: the confirmations as
// dialogs (anything but the confirming button answers no), the island picker as a sheet and the
// island editor, and the notices as snack bars of four seconds.

#include "app/chats/islands/chat_list_actions.h"

#include <QCoro/QCoroTask>

#include <functional>

class QWidget;

namespace kiveta {

struct HomeChatPrompts
{
    ChatListPrompts list{};
    // Before a chat this account is no longer in is forgotten here.
    std::function<QCoro::Task<bool>(QString chatTitle)> confirmForgetChat{};
};

// A yes/no dialog: the title in bold, the text, "Отмена" and the confirming button (filled when
// asked). True only for the confirming button.
QCoro::Task<bool> confirmDialog(QWidget *context, QString title, QString text,
                                QString confirmLabel, bool filled);

// The prompts over the context's window; `layout` gives the islands as shown, for the picker.
HomeChatPrompts homeChatPromptsOver(QWidget *context, std::function<IslandLayout()> layout);

} // namespace kiveta
