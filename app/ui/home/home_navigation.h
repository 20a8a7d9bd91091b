#pragma once
// Where the user is on the home page: the current section and the ones visited so far, the chat
// shown in the right pane, the chat kept aside while another section is shown, and the search
// text. Pure: the page asks it what a switch means and carries out what it answers.

#include "app/core/app_enums.h"

#include <QString>

#include <optional>
#include <set>

namespace kiveta {

// What a section switch asks of the page.
struct TabSwitch
{
    // Pop the right pane back to its first page (the shown chat is kept aside).
    bool closeChat = false;
    // Open this chat again (the one kept aside when the chats were left).
    std::optional<QString> reopenChat{};
    bool clearSearch = false;
    bool operator==(const TabSwitch &) const = default;
};

class HomeNavigation
{
public:
    AppTab current() const { return m_current; }
    bool visited(AppTab tab) const { return m_visited.contains(tab); }
    const std::optional<QString> &shownChat() const { return m_shownChat; }
    const std::optional<QString> &rememberedChat() const { return m_rememberedChat; }
    const QString &searchText() const { return m_searchText; }

    TabSwitch selectTab(AppTab tab);
    // False when the chat is the one shown already: nothing is to be pushed.
    bool openChat(const QString &chatId);
    // The chat's page left the right pane; another chat shown by then stays.
    void chatClosed(const QString &chatId);
    void setSearchText(QString text) { m_searchText = std::move(text); }

private:
    AppTab m_current = AppTab::chats;
    std::set<AppTab> m_visited{AppTab::chats};
    std::optional<QString> m_shownChat;
    std::optional<QString> m_rememberedChat;
    QString m_searchText;
};

} // namespace kiveta
