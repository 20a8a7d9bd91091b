#pragma once
// Starting chats from the home screen: the direct chat with a person (made, or reopened when one
// exists) and a new chat for yourself, each telling the user how it went. The home state binds
// the hooks to its session and screen.

#include "app/crypto/group_engine.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace kiveta {

struct ChatCreationHooks
{
    // The session's group engine; it must outlive the action.
    std::function<GroupEngine &()> engine;
    // Whether the home screen is still shown.
    std::function<bool()> shown;
    // A notice of four seconds (showSnackText).
    std::function<void(QString text)> showSnack;
    // Started, not awaited.
    std::function<void()> refreshChatListOnce;
    std::function<QCoro::Task<void>(GroupRecord chat)> openChat;
    // How many chats for yourself the home state holds.
    std::function<qsizetype()> soloChats;
};

class ChatCreation
{
public:
    explicit ChatCreation(ChatCreationHooks hooks);

    // Opens the direct chat with the person; a newly made one refreshes the chat list first.
    QCoro::Task<void> startDirectChat(QString userId) const;
    // Refused with a notice past the limit of chats for yourself.
    QCoro::Task<void> addSoloChat() const;
    // None when it failed (the user was told why).
    QCoro::Task<std::optional<GroupRecord>> createSoloChatGroup() const;

private:
    ChatCreationHooks m_hooks;
};

} // namespace kiveta
