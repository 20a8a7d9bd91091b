/*
 * Asks the group engine for a chat and reports the outcome through the hooks: a notice, a list
 * refresh or an opened chat. Exceptions are caught and kept until the await is over, and what
 * follows depends on whether the home screen is still shown.
 */
#include "app/ui/home/chat_creation.h"

#include "app/chats/islands/chat_list_actions.h"

namespace kiveta {

namespace {

// An ApiException's own message; anything else after the prefix.
QString failureNotice(std::exception_ptr failure, const QString &prefix)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &refused) {
        return refused.message;
    } catch (...) {
        return prefix + failureText(std::current_exception());
    }
}

} // namespace

ChatCreation::ChatCreation(ChatCreationHooks hooks)
    : m_hooks(std::move(hooks))
{}

QCoro::Task<void> ChatCreation::startDirectChat(QString userId) const
{
    // The coroutine keeps its own copy of the hooks, so after the await it doesn't read the member
    // through `this`.
    const ChatCreationHooks hooks = m_hooks;
    std::optional<DirectChatResult> result;
    std::exception_ptr failure;
    try {
        result = co_await hooks.engine().createDirectChat(std::move(userId));
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before both outcomes: once the screen is gone, neither a failure nor a new chat has
    // any effect here.
    if (!hooks.shown())
        co_return;
    if (failure) {
        hooks.showSnack(failureNotice(failure, QStringLiteral("Не удалось открыть чат: ")));
        co_return;
    }
    if (result->lastResortUsed)
        hooks.showSnack(
            QStringLiteral("Прекеи собеседника кончились — защита этого приглашения слабее"));
    if (result->created)
        hooks.refreshChatListOnce();
    co_await hooks.openChat(result->group);
}

QCoro::Task<void> ChatCreation::addSoloChat() const
{
    // With the limit at 20, a count of 19 still passes and 20 is refused before the engine is
    // asked.
    if (m_hooks.soloChats() >= ChatListActions::kSoloChatLimit) {
        m_hooks.showSnack(ChatListActions::kSoloChatLimitText);
        co_return;
    }
    co_await createSoloChatGroup();
}

QCoro::Task<std::optional<GroupRecord>> ChatCreation::createSoloChatGroup() const
{
    const ChatCreationHooks hooks = m_hooks;
    std::optional<GroupRecord> group;
    std::exception_ptr failure;
    try {
        group = co_await hooks.engine().createSoloChat(std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (hooks.shown())
            hooks.showSnack(failureNotice(failure, QStringLiteral("Не удалось завести чат: ")));
        co_return std::nullopt;
    }
    // Not tied to shown(), unlike the notice above: a chat that was made refreshes the list either
    // way.
    hooks.refreshChatListOnce();
    co_return group;
}

} // namespace kiveta
