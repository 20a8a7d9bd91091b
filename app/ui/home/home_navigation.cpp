/*
 * Moves the chat id between the shown and the remembered slot as the section changes; openChat and
 * chatClosed alter only the shown one.
 */
#include "app/ui/home/home_navigation.h"

#include <utility>

namespace kiveta {

TabSwitch HomeNavigation::selectTab(AppTab tab)
{
    const bool leaving = m_current == AppTab::chats && tab != AppTab::chats;
    const bool returning = m_current != AppTab::chats && tab == AppTab::chats;
    m_current = tab;
    m_visited.insert(tab);
    TabSwitch result;
    if (tab != AppTab::chats) {
        result.clearSearch = !m_searchText.isEmpty();
        m_searchText.clear();
    }
    if (leaving && m_shownChat) {
        m_rememberedChat = std::exchange(m_shownChat, std::nullopt);
        result.closeChat = true;
    }
    // The id is only handed back: the shown slot stays empty until the caller passes it to
    // openChat, which would otherwise answer false.
    if (returning && m_rememberedChat)
        result.reopenChat = std::exchange(m_rememberedChat, std::nullopt);
    return result;
}

bool HomeNavigation::openChat(const QString &chatId)
{
    if (m_shownChat == chatId)
        return false;
    m_shownChat = chatId;
    return true;
}

void HomeNavigation::chatClosed(const QString &chatId)
{
    if (m_shownChat == chatId)
        m_shownChat.reset();
}

} // namespace kiveta
