#include "app/ui/home/home_chat_list.h"

#include "app/core/guarded_task.h"
#include "app/ui/home/chat_list_entries.h"
#include "app/ui/home/chat_list_model.h"
#include "app/ui/home/chat_list_rows.h"
#include "app/ui/home/home_state.h"

#include <QPointer>

namespace kiveta {

HomeChatList::HomeChatList(HomeState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_model(new ChatListModel(this))
    , m_draftStore(state.stores()->preferences, state.accountId(), state.stores()->storage)
{
    // The state's changes carry the chat list's and the session's (which knows this device).
    connect(&m_state, &HomeState::changed, this, &HomeChatList::rebuild);
    // A refresh may have pruned or brought drafts: they are read again with each of its changes.
    connect(&m_state.chats(), &HomeChats::changed, this,
            [this] { spawnGuarded(loadDrafts(), CrashSource::session); });
    rebuild();
    spawnGuarded(loadDrafts(), CrashSource::session);
}

QString HomeChatList::ownDeviceId() const
{
    const SessionBundlePtr bundle = m_state.bundle();
    return bundle ? bundle->device.id : m_state.stores()->deviceIds.load().value_or(QString());
}

QCoro::Task<void> HomeChatList::loadDrafts()
{
    QPointer<HomeChatList> self(this);
    const int load = ++m_draftLoads;
    ChatDrafts drafts = co_await m_draftStore.load();
    if (!self || load != m_draftLoads || drafts == m_drafts)
        co_return;
    m_drafts = std::move(drafts);
    rebuild();
}

void HomeChatList::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    rebuild();
}

void HomeChatList::rebuild()
{
    const HomeChats &chats = m_state.chats();
    const HomeChatsState &state = chats.state();
    const SessionBundlePtr bundle = m_state.bundle();

    ChatListSource source;
    if (state.groups)
        source.groups = *state.groups;
    else if (bundle)
        source.groups = bundle->groups;
    source.knownChats = state.knownChats;
    // Until the session has a list of its own, every chat this computer knows shows.
    source.includeAllKnown = m_state.status().runningFromCache() || (!state.groups && !bundle);
    source.ownDeviceId = ownDeviceId();
    source.layout = state.islands;
    source.pinnedMuted = state.pinnedMuted;
    source.activityTimes = state.activityTimes;
    source.lastMessageTimes = lastMessageTimes(state);
    // The read counts come with the first refresh; until then nothing counts as unread.
    if (state.groups)
        source.readCursors = state.readCursors;
    source.newMessageCounts = state.newMessageCounts;
    source.searchText = m_searchText;
    const ChatList list = assembleChatList(source);

    ChatRowContext context;
    context.ownDeviceId = source.ownDeviceId;
    context.lastMessages = state.lastMessages;
    context.drafts = m_drafts;
    context.unread = list.unread;
    context.activityTimes = state.activityTimes;
    context.closedChatIds = chats.closedChatIds();
    context.pinnedMuted = state.pinnedMuted;
    context.shownChatId = chats.openChatId();
    context.now = QDateTime::currentDateTime();
    m_model->setRows(chatListRows(list.entries, context));
    m_hasChats = !list.chats.isEmpty();
    m_searching = list.searching;
    emit rebuilt();
}

} // namespace kiveta
