#pragma once
// Keeps the chat list's model in step with the home state: every change of its chat list, and
// every load of the account's drafts, turns into entries and rows again, which the model takes
// as a diff by chat and island.

#include "app/chats/drafts/chat_draft.h"
#include "app/chats/drafts/draft_store.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace kiveta {

class ChatListModel;
class HomeState;

class HomeChatList : public QObject
{
    Q_OBJECT
public:
    // The state must outlive the list.
    explicit HomeChatList(HomeState &state, QObject *parent = nullptr);

    ChatListModel *model() const { return m_model; }
    QString ownDeviceId() const;
    // The list shows the chats that match; an empty text shows them all.
    void setSearchText(const QString &text);
    void rebuild();
    // After the search, as of the last rebuild.
    bool hasChats() const { return m_hasChats; }
    bool searching() const { return m_searching; }

signals:
    void rebuilt();

private:
    QCoro::Task<void> loadDrafts();

    HomeState &m_state;
    ChatListModel *m_model;
    DraftStore m_draftStore;
    ChatDrafts m_drafts;
    QString m_searchText;
    // Loads that started; only the last one's result is taken.
    int m_draftLoads = 0;
    bool m_hasChats = false;
    bool m_searching = false;
};

} // namespace kiveta
