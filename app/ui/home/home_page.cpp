/*
 * Builds the signed-in page and keeps its rail, sections and two panes in step with the session.
 * Section switches and chat openings first go through HomeNavigation, and the page then carries
 * out the answer on the right pane's stack. Pages leaving that stack come back through
 * onPagePopped, which clears the navigation's and the chats' record of the open chat, so those
 * records must be updated in a set order around each pop. State changes run refresh, while changes
 * of size or of the stack run placePanes. A chat that can't open yet waits in m_requestedChat
 * until the list and the session are ready.
 */
#include "app/ui/home/home_page.h"

#include "app/chats/users_api.h"
#include "app/core/display_settings.h"
#include "app/core/guarded_task.h"
#include "app/ui/home/ask_archive_notice.h"
#include "app/ui/home/ask_logout_choice.h"
#include "app/ui/home/chat_list_model.h"
#include "app/ui/home/chat_list_pane.h"
#include "app/ui/home/chat_list_view.h"
#include "app/ui/chat/screen/chat_screen.h"
#include "app/ui/chat/state/chat_screen_state.h"
#include "app/ui/home/chat_screen_params_builder.h"
#include "app/ui/home/desktop_nav_rail.h"
#include "app/ui/home/home_app_bar.h"
#include "app/ui/home/home_chat_list.h"
#include "app/ui/home/home_chat_menus.h"
#include "app/ui/home/home_search_field.h"
#include "app/ui/home/home_state.h"
#include "app/ui/home/home_style.h"
#include "app/ui/home/pane_geometry.h"
#include "app/ui/home/pane_handle.h"
#include "app/ui/home/right_pane_stack.h"
#include "app/ui/home/session_card.h"
#include "app/ui/home/settings_section.h"
#include "app/ui/people/find_person_screen.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/avatar/avatar_cache.h"
#include "app/ui/widgets/placeholder_screen.h"
#include "app/ui/widgets/responsive_page_frame.h"
#include "app/ui/widgets/snack_bar.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kiveta {

namespace {

constexpr const auto &st = style::kHome;

int contentLeft()
{
    return PaneSizes::railWidth + PaneSizes::railDivider;
}

// The outer frame is what the section stack holds, so it carries the accessible name, not the page
// inside it.
QWidget *sectionPage(AppTab tab, QWidget *body)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new HomeAppBar(appTabLabel(tab), {}, page));
    layout->addWidget(body, 1);
    auto *section = new ResponsivePageFrame(page);
    section->setAccessibleName(appTabLabel(tab));
    return section;
}

} // namespace

HomePage::HomePage(HomeState *state, LogoutChooser chooser, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_chooser(chooser ? std::move(chooser) : LogoutChooser(askLogoutChoice))
    , m_users(std::make_unique<UsersApi>(state->stores()->apiClient))
    , m_listWidth(loadChatListWidth(state->stores()->preferences))
{
    m_state->setParent(this);
    UsersApi &users = *m_users;
    m_avatars = new AvatarCache([&users](QString address) { return users.downloadBytes(address); },
                                defaultAvatarCacheOptions(), this);
    m_chatList = new HomeChatList(*m_state, this);
    setAccessibleName(QStringLiteral("Вы вошли"));

    m_rail = new DesktopNavRail(this);
    connect(m_rail, &DesktopNavRail::tabSelected, this, &HomePage::selectTab);

    m_sections = new QStackedWidget(this);
    m_chats = new QWidget;
    m_chats->setAccessibleName(appTabLabel(AppTab::chats));
    // eventFilter answers this widget's resizes by placing the panes again.
    m_chats->installEventFilter(this);
    m_sections->addWidget(m_chats);
    // Entered at once, so buildSection finds the chats ready-made and never builds a placeholder
    // for them.
    m_built[AppTab::chats] = m_chats;

    m_listPage = new QWidget(m_chats);
    m_listPage->setAccessibleName(QStringLiteral("Чаты и поиск"));
    auto *listLayout = new QVBoxLayout(m_listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    m_chatsBar =
        new HomeAppBar(appTabLabel(AppTab::chats), QStringLiteral("Меню чатов"), m_listPage);
    m_search = new HomeSearchField(m_listPage);
    m_list =
        new ChatListView(m_chatList->model(), m_avatars, m_chatList->ownDeviceId(), m_listPage);
    // The rows are painted over the window colour; the list's empty end matches them.
    m_list->viewport()->setBackgroundRole(QPalette::Window);
    m_chatMenus = new HomeChatMenus(*m_state, m_list, this, m_avatars);
    listLayout->addWidget(m_chatsBar);
    listLayout->addWidget(m_search);
    m_pane = new ChatListPane(*m_state, *m_chatList, m_list, m_listPage);
    listLayout->addWidget(m_pane, 1);
    // Must come before the next connect, because m_findPerson is null until the menu is built.
    buildChatsMenu();
    connect(m_pane, &ChatListPane::findPersonRequested, m_findPerson, &QAction::trigger);
    styleScrollBar();
    // The text goes two ways: the navigation keeps it to know whether leaving the chats has
    // anything to clear, and the chat list gets it for the search.
    connect(m_search, &HomeSearchField::textChanged, this, [this](const QString &text) {
        m_nav.setSearchText(text);
        m_chatList->setSearchText(text);
    });
    connect(m_search, &HomeSearchField::left, this,
            [this] { m_list->setFocus(Qt::OtherFocusReason); });
    connect(m_list, &ChatListView::chatOpened, this, &HomePage::openChat);

    auto *about = new PlaceholderScreen(
        QStringLiteral("Kiveta"),
        QStringLiteral("Выберите чат в списке слева, и он откроется здесь. Страницы о программе "
                       "пока нет."));
    // The first page of the stack is what popToFirst returns to; canPop tells whether a chat or
    // another page lies over it.
    m_rightPane = new RightPaneStack(new ResponsivePageFrame(about), m_chats);
    m_rightPane->setAccessibleName(QStringLiteral("Чат"));
    connect(m_rightPane, &RightPaneStack::popped, this, &HomePage::onPagePopped);

    m_handle = new PaneHandle(m_chats);
    connect(m_handle, &PaneHandle::dragStarted, this, [this](int x) {
        // Takes the width that paneGeometry lays out and not the stored one, so the pointer's
        // movement is applied to the width the geometry gives.
        m_dragStartWidth = paneGeometry(width(), m_listWidth, false).listWidth;
        m_dragStartX = x;
    });
    connect(m_handle, &PaneHandle::dragMoved, this, [this](int x) {
        // Each move is worked out from the width and x at the start of the drag, not from the
        // previous move, so small errors don't add up along the way.
        m_listWidth = draggedChatListWidth(m_dragStartWidth, m_dragStartX, x,
                                           paneGeometry(width(), m_listWidth, false).content);
        placePanes();
    });
    // Saved once per drag, not on every move.
    connect(m_handle, &PaneHandle::dragFinished, this, [this] {
        spawnGuarded(saveChatListWidth(m_state->stores()->preferences, m_listWidth),
                     CrashSource::session);
    });
    connect(m_handle, &PaneHandle::doubleClicked, this, [this] {
        m_listWidth = PaneSizes::listDefault;
        placePanes();
        spawnGuarded(saveChatListWidth(m_state->stores()->preferences, m_listWidth),
                     CrashSource::session);
    });

    // The archive's notice shows over this page.
    ArchiveNoticeUi notices;
    notices.askNotice = [this] { return askArchiveNotice(this); };
    notices.showSnack = [this](const QString &text) { showSnackText(this, text); };
    m_state->archiveNotices().setUi(std::move(notices));
    // Queued: opening a chat rebuilds the list, which the model's own signal must not see.
    connect(m_chatList->model(), &QAbstractItemModel::rowsInserted, this,
            &HomePage::openRequestedWhenListed, Qt::QueuedConnection);
    connect(m_state, &HomeState::changed, this, &HomePage::refresh);
    connect(m_state, &HomeState::changed, this,
            [this] { m_list->setOwnDeviceId(m_chatList->ownDeviceId()); });
    // These run last: refresh uses the menu actions, the chat menus and the right pane made above,
    // and placePanes moves all the panes and the handle.
    refresh();
    placePanes();
}

// m_users is a member and so is destroyed before the base class deletes the child widgets. A
// finder left to that later step would outlive the users API it points to. The loop stops above
// index 0, the stack's first page, and runs downwards so that a deletion doesn't shift the indexes
// still to be visited.
HomePage::~HomePage()
{
    // A find-a-person screen goes first, while the state and the users API it was given live.
    for (int i = m_rightPane->count() - 1; i > 0; --i) {
        if (auto *finder = qobject_cast<FindPersonScreen *>(m_rightPane->widget(i)))
            delete finder;
    }
}

void HomePage::buildChatsMenu()
{
    QAction *refresh = m_chatsBar->addMenuItem(LineIcon::refresh, QStringLiteral("Обновить"));
    connect(refresh, &QAction::triggered, this, [this] { m_state->refreshAccount(); });
    m_findPerson =
        m_chatsBar->addMenuItem(LineIcon::personSearch, QStringLiteral("Найти собеседника"));
    connect(m_findPerson, &QAction::triggered, this, [this] { findPerson(); });
    m_newGroup = m_chatsBar->addMenuItem(LineIcon::groupAdd, QStringLiteral("Новая группа"));
    connect(m_newGroup, &QAction::triggered, this, [this] {
        pushPlaceholder(QStringLiteral("Новая группа"),
                        QStringLiteral("Создание группы здесь ещё не сделано."));
    });
    m_soloIsland = m_chatsBar->addMenuItem(LineIcon::beach, IslandLayout::kSoloTitle);
    connect(m_soloIsland, &QAction::triggered, this, [this] {
        // The state is read at the click, so the same item turns the solo island on or off
        // according to how it stands then.
        spawnGuarded(m_chatMenus->soloIslandOn() ? m_chatMenus->turnOffSoloIsland()
                                                 : m_chatMenus->createSoloChat(),
                     CrashSource::action);
    });
}

QWidget *HomePage::section(AppTab tab) const
{
    const auto at = m_built.find(tab);
    return at == m_built.end() ? nullptr : at->second;
}

// Builds a section once and returns the same widget on later calls. Every section other than the
// chats and settings gets the same placeholder under its own title.
QWidget *HomePage::buildSection(AppTab tab)
{
    if (QWidget *built = section(tab))
        return built;
    QWidget *page = nullptr;
    if (tab == AppTab::settings) {
        m_settings = new SettingsSection;
        connect(m_settings->signOutAction(), &QAction::triggered, this,
                [this] { spawnGuarded(signOut(), CrashSource::session); });
        connect(m_settings->session(), &SessionCard::retryAsked, this,
                [this] { m_state->refreshAccount(); });
        page = m_settings;
    } else {
        page = sectionPage(
            tab, new PlaceholderScreen(QStringLiteral("Сведений о программе пока нет"),
                                       QStringLiteral("Этот раздел ещё не сделан: здесь будут "
                                                      "рассказ о программе и подсказки, как ею "
                                                      "пользоваться.")));
    }
    m_sections->addWidget(page);
    m_built[tab] = page;
    // The settings card was just made and has missed earlier changes, so it is filled from the
    // current state here.
    refresh();
    return page;
}

void HomePage::selectTab(AppTab tab)
{
    // Showing a section may hand it the focus; a choice made on the rail keeps it there.
    const QPointer<QWidget> railFocus =
        m_rail->isAncestorOf(QApplication::focusWidget()) ? QApplication::focusWidget() : nullptr;
    // From here the navigation already names the new section and has moved the shown chat aside.
    // When the pop below reports the chat's page, chatClosed therefore finds no shown chat and the
    // remembered one survives, and onPagePopped doesn't pull the focus to the list.
    const TabSwitch change = m_nav.selectTab(tab);
    if (change.clearSearch)
        m_search->clear();
    if (change.closeChat)
        m_rightPane->popToFirst();
    m_sections->setCurrentWidget(buildSection(tab));
    m_rail->setCurrent(tab);
    // Done after the chats are the current section again. If the list no longer holds the chat,
    // openChat returns without opening anything and the kept id is gone; if the session isn't
    // ready, the id becomes a pending request.
    if (change.reopenChat)
        openChat(*change.reopenChat);
    placePanes();
    if (railFocus)
        railFocus->setFocus(Qt::OtherFocusReason);
}

void HomePage::openRequestedChat(const QString &chatId)
{
    // The switch comes before the request is stored: it may reopen the chat kept aside, and
    // openChat drops a pending request for any other chat.
    selectTab(AppTab::chats);
    m_requestedChat = chatId;
    openRequestedWhenListed();
}

// Tries the pending request and leaves it in place until there is both a session bundle and a row
// for the chat. It is called when the request is made, on refresh and after rows are inserted. The
// id is moved out before the call, so openChat's reference doesn't point into the member it may
// reset.
void HomePage::openRequestedWhenListed()
{
    if (m_requestedChat && m_state->bundle() &&
        m_chatList->model()->rowOfKey(*m_requestedChat) >= 0)
        openChat(*std::exchange(m_requestedChat, std::nullopt));
}

void HomePage::openRequestedPerson(const QString &userId)
{
    selectTab(AppTab::chats);
    findPerson(userId);
}

void HomePage::findPerson(std::optional<QString> userId)
{
    spawnGuarded(openFindPerson(std::move(userId)), CrashSource::action);
}

QCoro::Task<void> HomePage::openFindPerson(std::optional<QString> userId)
{
    // The page may be deleted while the coroutine is suspended, so the callbacks and the code
    // after the wait go through this pointer and check it.
    const QPointer<HomePage> self(this);
    FindPersonUi ui;
    ui.showSnack = [self](QString text) {
        if (self)
            showSnackText(self, text);
    };
    ui.show = [self](std::weak_ptr<GroupEngine> engine, std::optional<QString> userId) {
        return showFindPerson(self, std::move(engine), std::move(userId));
    };
    const std::optional<GroupRecord> chat =
        co_await m_state->openFindPerson(std::move(userId), std::move(ui));
    // A newly started chat may not be listed yet, so it goes through the pending request and not
    // straight to openChat.
    if (self && chat)
        openRequestedChat(chat->id);
}

// Shows the finder and suspends until it closes, then returns the chat it ended with, if there is
// one. It is static and takes a guarded pointer because it may be called after the page is gone;
// in that case it returns nothing.
QCoro::Task<std::optional<GroupRecord>> HomePage::showFindPerson(
    QPointer<HomePage> self, std::weak_ptr<GroupEngine> engine, std::optional<QString> userId)
{
    if (!self)
        co_return std::nullopt;
    FindPersonSetup setup;
    setup.users = self->m_users.get();
    setup.engine = std::move(engine);
    setup.ownUserId = self->m_state->accountId();
    setup.userId = std::move(userId);
    auto *screen = new FindPersonScreen(std::move(setup), self->m_avatars);
    // The screen pops only while it is on top, so finishing late can't take away a page that has
    // replaced it.
    connect(screen, &FindPersonScreen::finished, self.data(), [self, screen] {
        if (self && self->m_rightPane->canPop() && self->m_rightPane->top() == screen)
            self->m_rightPane->pop();
    });
    self->pushPage(screen);
    const FindPersonOutcome outcome = co_await screen->closed();
    co_return outcome.chat;
}

void HomePage::openChat(const QString &chatId)
{
    // Opening a different chat cancels the pending request, so that one won't replace the user's
    // choice when it gets listed later.
    if (m_requestedChat != chatId)
        m_requestedChat.reset();
    const int row = m_chatList->model()->rowOfKey(chatId);
    const SessionBundlePtr bundle = m_state->bundle();
    if (row >= 0 && !bundle) {
        // The session is still starting: the chat opens once it can be read.
        m_requestedChat = chatId;
        return;
    }
    // The row is tested first, so an unlisted chat is never recorded as shown. From here the
    // navigation holds the new id.
    if (row < 0 || !m_nav.openChat(chatId))
        return;
    // Copied before the pop, because onPagePopped may rebuild the model and the row number would
    // then no longer be reliable.
    const ChatListRow shown = m_chatList->model()->rowAt(row);
    // Read before the pop, which takes away the page that may hold the focus.
    const bool paneFocused = m_rightPane->isAncestorOf(focusWidget());
    // With "trip" open and "hut" chosen, the pop reports trip's page: chatClosed ignores it
    // because the navigation already shows hut, but the chats' open id still says trip and is
    // cleared. The new id must therefore be set after this line, or the order of the two would be
    // lost.
    m_rightPane->popToFirst();
    HomeChats &chats = m_state->chats();
    ChatScreenServices services;
    services.bundle = bundle;
    services.realtime = m_state->realtime();
    services.contactNames = &m_state->contactNames();
    services.avatarCache = m_avatars;
    services.onUnreadChanged = [&chats](const QString &) { chats.restartOpenChatTimer(); };
    auto *page = new ChatScreen(chatScreenParams(services, chats, shown.chat), true);
    page->setTitle(shown.title);
    connect(page, &ChatScreen::backRequested, m_rightPane, &RightPaneStack::pop);
    connect(page, &ChatScreen::topicScreenRequested, this, &HomePage::pushTopicScreen);
    m_rightPane->push(page);
    chats.setOpenChatId(chatId);
    spawnGuarded(chats.refreshOpenChat(chatId), CrashSource::session);
    m_chatList->rebuild();
    placePanes();
    // With one pane the list goes away: the keyboard follows the chat.
    if (paneFocused || !m_list->isVisible())
        page->focusComposer();
}

// Nothing is popped here: the chat stays beneath the topic and remains the shown chat in the
// navigation. The topic's own requests come back to this method, so a further screen stacks on
// top.
void HomePage::pushTopicScreen(const ChatScreenParams &params)
{
    auto *screen = new ChatScreen(params, false);
    connect(screen, &ChatScreen::backRequested, m_rightPane, &RightPaneStack::pop);
    connect(screen, &ChatScreen::topicScreenRequested, this, &HomePage::pushTopicScreen);
    m_rightPane->push(screen);
    screen->focusComposer();
}

void HomePage::pushPlaceholder(const QString &heading, const QString &text)
{
    pushPage(new PlaceholderScreen(heading, text));
}

// The shown chat is forgotten first. Otherwise choosing it again in the list would be refused as
// already shown while another page covers the pane. The local copy of the id also outlives the
// reset that chatClosed makes.
void HomePage::pushPage(QWidget *page)
{
    if (const std::optional<QString> shown = m_nav.shownChat())
        m_nav.chatClosed(*shown);
    m_rightPane->popToFirst();
    m_rightPane->push(page);
    placePanes();
    page->setFocus(Qt::OtherFocusReason);
}

void HomePage::onPagePopped(QWidget *page)
{
    if (auto *finder = qobject_cast<FindPersonScreen *>(page))
        finder->dispose();
    auto *chat = qobject_cast<ChatScreen *>(page);
    if (chat && chat->state().params().nested) {
        // A topic's screen closed over its chat: the chat shows what was read and sent there.
        if (auto *parent = qobject_cast<ChatScreen *>(m_rightPane->top()))
            spawnGuarded(parent->state().topicScreenClosed(), CrashSource::widget);
    } else if (chat) {
        const QString id = chat->chatId();
        m_nav.chatClosed(id);
        // Another chat may be the open one by now, so the id is cleared only while it still names
        // the page that left.
        if (m_state->chats().openChatId() == id) {
            m_state->chats().setOpenChatId(std::nullopt);
            m_chatList->rebuild();
        }
    }
    // A missing focus widget counts as focus in the pane, since a page that leaves while focused
    // can take the focus with it. This is read before placePanes, which may hide the pane and move
    // the focus.
    const bool hadFocus =
        !focusWidget() || focusWidget() == m_rightPane || m_rightPane->isAncestorOf(focusWidget());
    placePanes();
    if (hadFocus && m_nav.current() == AppTab::chats)
        m_list->setFocus(Qt::OtherFocusReason);
}

bool HomePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_chats && event->type() == QEvent::Resize)
        placePanes();
    // The event is only observed: passing it on to the base lets the chats widget handle its own
    // resize.
    return QWidget::eventFilter(watched, event);
}

void HomePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePanes();
}

void HomePage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The scroll bar's colours are written into its style sheet and the solo item's colour depends
    // on the dark theme, so both must be made again for a new palette.
    if (event->type() == QEvent::PaletteChange) {
        styleScrollBar();
        refresh();
    }
}

void HomePage::styleScrollBar()
{
    const AppPalette colours = AppPalette::of(palette());
    // Turns a percentage into the alpha of a style sheet colour: 25 becomes 0.25.
    const auto rgba = [](QColor colour, int percent) {
        return QStringLiteral("rgba(%1,%2,%3,%4)")
            .arg(colour.red())
            .arg(colour.green())
            .arg(colour.blue())
            .arg(percent / 100.0, 0, 'f', 2);
    };
    const auto &bar = st.scrollBar;
    // The radius is half of what the margins leave of the width, which rounds the handle's ends: a
    // width of 10 with margins of 2 gives (10 - 4) / 2 = 3.
    m_list->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: %1px; margin: %2px; }"
                       "QScrollBar::handle:vertical { background: %3; border-radius: %4px;"
                       " min-height: %5px; }"
                       "QScrollBar::handle:vertical:hover { background: %6; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
            .arg(bar.width)
            .arg(bar.margin)
            .arg(rgba(colours.text, bar.handleTint))
            .arg((bar.width - 2 * bar.margin) / 2)
            .arg(bar.minHandle)
            .arg(rgba(colours.text, bar.hoverTint)));
}

void HomePage::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.fillRect(rect(), colours.window);
    // Paints the divider in the gap that placePanes leaves between the rail and the sections,
    // which begin at contentLeft.
    painter.fillRect(QRect(PaneSizes::railWidth, 0, PaneSizes::railDivider, height()),
                     colours.outline);
}

void HomePage::placePanes()
{
    // The last argument says whether a page lies over the first one, so this must run again after
    // each push or pop as well as after a resize.
    const PaneGeometry g = paneGeometry(width(), m_listWidth, m_rightPane->canPop());
    m_rail->setGeometry(0, 0, PaneSizes::railWidth, height());
    m_sections->setGeometry(contentLeft(), 0, g.content, height());
    // The list, the right pane and the handle are children of the chats widget, so their x counts
    // from its left edge and not from the page's.
    m_listPage->setGeometry(0, 0, g.listWidth, height());
    m_listPage->setVisible(g.listVisible);
    m_rightPane->setGeometry(g.chatLeft, 0, g.chatWidth, height());
    m_rightPane->setVisible(g.chatVisible);
    m_handle->setGeometry(g.handleLeft, 0, PaneSizes::handleWidth, height());
    m_handle->setVisible(g.handleVisible);
    // Keeps the handle above its siblings, so a pane that meets it can't cover it or take its
    // mouse events.
    m_handle->raise();
}

QString HomePage::text() const
{
    return describeSession(m_state->accountId(), m_state->status(), m_state->steps());
}

QCoro::Task<void> HomePage::signOut()
{
    QPointer<HomePage> self(this);
    // Disables the sign-out action through refresh while the question and the sign-out run. It is
    // reset on every path where the page still exists, including a cancelled question.
    m_signingOut = true;
    refresh();
    const std::optional<LogoutChoice> choice = co_await m_chooser(this);
    if (choice && self)
        co_await m_state->signOut(*choice);
    // Either wait may end after the page was deleted, so no member is touched before this check.
    if (!self)
        co_return;
    m_signingOut = false;
    refresh();
    if (!m_state->signOutError().isEmpty())
        showSnackText(this, m_state->signOutError());
}

void HomePage::followShownChat()
{
    auto *chat = qobject_cast<ChatScreen *>(m_rightPane->top());
    if (!chat)
        return;
    const std::optional<QList<GroupRecord>> &listed = m_state->chats().state().groups;
    const QString id = chat->chatId();
    // A list that hasn't loaded yet is not taken for an empty one: the chat closes only when a
    // loaded list lacks its id.
    if (listed && std::none_of(listed->cbegin(), listed->cend(),
                               [&id](const GroupRecord &group) { return group.id == id; })) {
        m_rightPane->popToFirst();
        return;
    }
    // A chat without a row in the model keeps the title it has.
    if (const int row = m_chatList->model()->rowOfKey(id); row >= 0)
        chat->setTitle(m_chatList->model()->rowAt(row).title);
}

void HomePage::refresh()
{
    // A chat that has left the list is closed first, so a pending request then opens over a
    // settled pane.
    followShownChat();
    openRequestedWhenListed();
    const SessionStatus &status = m_state->status();
    const bool fromCache = status.runningFromCache();
    m_findPerson->setEnabled(!fromCache);
    m_newGroup->setEnabled(!fromCache);
    m_soloIsland->setEnabled(!fromCache);

    const bool solo = m_chatMenus->soloIslandOn();
    const bool dark = AppPalette::of(palette()).dark;
    HomeAppBar::setItemLook(
        m_soloIsland, solo ? LineIcon::beachFilled : LineIcon::beach,
        solo ? std::optional(QColor(QRgb(dark ? st.menu.soloDark : st.menu.soloLight)))
             : std::nullopt);

    setAccessibleDescription(text());
    // Null until the settings are first visited; buildSection calls refresh to catch up.
    if (m_settings) {
        // Retry is offered for a failed session only while no sign-out error is held.
        const bool retry =
            status.phase() == SessionPhase::failed && m_state->signOutError().isEmpty();
        m_settings->session()->setSession(m_state->accountId(), status, m_state->steps(), retry);
        m_settings->signOutAction()->setEnabled(!m_signingOut);
    }
}

} // namespace kiveta
