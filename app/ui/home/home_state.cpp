#include "app/ui/home/home_state.h"

#include "app/bridge/native_panics.h"
#include "app/chats/contacts/contact_names_controller.h"
#include "app/chats/users_api.h"
#include "app/chats/layout/layout_merge_scheduler.h"
#include "app/core/guarded_task.h"
#include "app/crypto/own_computer_chats.h"
#include "app/server/realtime_client.h"
#include "app/session/session_endings.h"
#include "app/session/sign_out.h"

#include <QCoro/QCoroTimer>
#include <QGuiApplication>

#include <utility>

namespace kiveta {

namespace {

QCoro::Task<void> awaitQuietly(std::shared_ptr<SharedResult<SessionBundlePtr>> ready)
{
    try {
        co_await ready->wait();
    } catch (...) {
        // The start's own awaiters see its failure.
    }
}

// What an ended session leaves to stop: let go as soon as the work has stopped, so the next
// start of the account finds the state file free.
struct Ending
{
    std::shared_ptr<SessionContext> context;
    SessionBundlePtr bundle;
};

// The post-start fetch of the session's groups, while it runs: a chat-list refresh waits for it,
// so the two do not fetch the same groups side by side.
QCoro::Task<void> untilGroupsFetched(std::shared_ptr<SessionSteps> steps)
{
    for (;;) {
        const std::optional<SessionStep> fetch = steps->step(step::kFetchGroups);
        if (!fetch || fetch->state != StepState::running)
            co_return;
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
    }
}

QCoro::Task<void> refreshChats(QPointer<HomeChats> chats, bool forced)
{
    if (!chats)
        co_return;
    // A failed refresh changes nothing; the next event, the hour or the user tries again.
    if (forced)
        co_await chats->refreshChatList();
    else
        co_await chats->refreshChatListOnce();
}

QCoro::Task<void> reloadChats(QPointer<HomeChats> chats)
{
    if (chats)
        co_await chats->reloadChats();
}

// The new start's chats, and after a network start the refresh that brings the read counts,
// pins and islands of the listed chats.
QCoro::Task<void> reloadAfterStart(std::shared_ptr<SharedResult<SessionBundlePtr>> ready,
                                   QPointer<HomeChats> chats)
{
    SessionBundlePtr bundle;
    try {
        bundle = co_await ready->wait();
    } catch (...) {
        // The start's own awaiters see its failure.
    }
    if (!chats)
        co_return;
    co_await chats->reloadChats();
    if (bundle && !bundle->fromCache && chats)
        co_await chats->refreshChatListOnce();
}

QCoro::Task<std::optional<QString>> emailOf(
    std::shared_ptr<SharedResult<std::optional<UserRecord>>> profile)
{
    if (!profile)
        co_return std::nullopt;
    const std::optional<UserRecord> user = co_await profile->wait();
    co_return user ? user->email : std::nullopt;
}

QCoro::Task<void> flushOutboxes(QPointer<HomeChats> chats)
{
    if (chats)
        co_await chats->flushOutboxesQuietly();
}

QCoro::Task<void> fetchQuietly(std::shared_ptr<SyncEngine> sync, GroupRecord group)
{
    try {
        co_await sync->fetchGroup(std::move(group));
    } catch (const ApiException &) {
        // The chat's refresh and the next list refresh fetch it again.
    }
}

QCoro::Task<void> finishEnding(std::shared_ptr<Ending> ending)
{
    co_await stopSession(ending->context, ending->bundle);
    ending->bundle.reset();
    ending->context->client.reset();
    ending->context.reset();
}

} // namespace

HomeState::HomeState(QString accountId, ApiClient &apiClient, SessionStore &sessionStore,
                     Preferences &preferences, SecureStorage storage, RealtimeClient *realtime,
                     PushProvider &pushProvider, QObject *parent)
    : QObject(parent)
    , m_apiClient(apiClient)
    , m_sessionStore(sessionStore)
    , m_realtime(realtime)
    , m_stores(std::make_shared<AccountStores>(std::move(accountId), apiClient, preferences,
                                               std::move(storage), pushProvider))
    , m_steps(std::make_shared<SessionSteps>())
    , m_status(std::make_shared<SessionStatus>())
{
    m_context = freshContext();
    m_names = new ContactNamesController(
        ContactNamesStore(preferences, m_stores->accountId, m_stores->storage), {}, this);
    m_chats = new HomeChats(chatsSetup(), this);
    m_notices = std::make_unique<ArchiveNotices>(noticesSetup());
    connect(m_chats, &HomeChats::changed, this, &HomeState::changed);
    connect(m_names, &ContactNamesController::changed, this, &HomeState::changed);
    connect(m_steps.get(), &SessionSteps::changed, this, &HomeState::changed);
    connect(m_status.get(), &SessionStatus::changed, this, &HomeState::changed);
    // A receipt of this account moved a chat's topic cursors: its read count follows.
    connect(m_status.get(), &SessionStatus::readChanged, this,
            [this](const QString &groupId) { m_chats->scheduleChatRefresh(groupId); });
    if (m_realtime) {
        // Back on the network: a session running from the cache, or one that could not start,
        // starts again over the network.
        connect(m_realtime, &RealtimeClient::connected, this, [this] {
            if (m_status->runningFromCache() || m_status->phase() == SessionPhase::failed)
                refreshAccount();
        });
        // Another device changed the layout: the network session takes it over.
        connect(m_realtime, &RealtimeClient::layoutChanged, this,
                [this](const LayoutChanged &event) {
                    if (m_layoutMerge)
                        m_layoutMerge->layoutChanged(event.version);
                });
    }
    followRealtime();
    startSession();
    // Each waits for the session and asks only when the start found it due.
    startArchiveNotice();
    spawnGuarded(m_notices->afterArchivePasswordConfirmed(), CrashSource::session);
    // What this computer keeps shows before the first refresh.
    m_status->setRegistrationReset(m_stores->registrationReset.load());
    m_chats->loadReadCursors();
    m_chats->loadPinnedMuted();
    m_chats->loadIslands();
    m_chats->loadKnownChats();
    spawnGuarded(m_names->reload(), CrashSource::session);
    const QPointer<HomeChats> chats(m_chats);
    m_context->work.spawn([chats] { return reloadChats(chats); });
    spawnRefresh(true);
    m_profileLoad = SharedResult<std::optional<UserRecord>>::start(
        loadOwnProfile(QPointer<HomeState>(this)));
    // Only a return counts: the window's first activation comes with the start's own refresh.
    m_inFront = QGuiApplication::applicationState() == Qt::ApplicationActive;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive) {
                    m_leftFront = m_leftFront || m_inFront;
                    m_inFront = false;
                    return;
                }
                m_inFront = true;
                if (std::exchange(m_leftFront, false))
                    onForeground();
            });
    m_hourlyRefresh.setInterval(std::chrono::hours(1));
    connect(&m_hourlyRefresh, &QTimer::timeout, this, [this] { spawnRefresh(true); });
    m_hourlyRefresh.start();
}

void HomeState::spawnRefresh(bool forced)
{
    // Session work: an ending session waits for the refresh before its stores go.
    const QPointer<HomeChats> chats(m_chats);
    m_context->work.spawn([chats, forced] { return refreshChats(chats, forced); });
}

HomeChatsSetup HomeState::chatsSetup()
{
    const QPointer<HomeState> self(this);
    HomeChatsSetup setup;
    setup.accountId = m_stores->accountId;
    setup.preferences = &m_stores->preferences;
    setup.storage = m_stores->storage;
    setup.sessionBundle = [self]() -> QCoro::Task<SessionBundlePtr> {
        if (!self)
            throw SessionGone();
        return self->sessionReady();
    };
    const std::shared_ptr<SessionSteps> steps = m_steps;
    setup.initialSync = [steps] { return untilGroupsFetched(steps); };
    setup.runsFromLocalState = [self] { return self && self->m_status->runningFromCache(); };
    setup.refreshAccount = [self] {
        if (self)
            self->refreshAccount();
    };
    // Invitations a refresh could not take up show in the chat list's banner, as at the start.
    const std::shared_ptr<SessionStatus> status = m_status;
    setup.noteInviteFailures = [status](const InviteResult &invited) {
        status->setInviteFailures(inviteFailureBanner(invited));
    };
    setup.mergeLayout = [self] {
        if (self)
            self->startMergeLayout();
    };
    const QPointer<ContactNamesController> names(m_names);
    setup.aliasOf = [names](const QString &userId) -> std::optional<QString> {
        return names ? names->aliasOf(userId) : std::nullopt;
    };
    return setup;
}

ArchiveNoticesSetup HomeState::noticesSetup()
{
    const QPointer<HomeState> self(this);
    ArchiveNoticesSetup setup;
    setup.sessionBundle = [self]() -> QCoro::Task<SessionBundlePtr> {
        if (!self)
            throw SessionGone();
        return self->sessionReady();
    };
    setup.status = m_status;
    setup.shown = [self] { return !self.isNull(); };
    setup.email = [self] { return emailOf(self ? self->m_profileLoad : nullptr); };
    setup.chatIds = [self](const SessionBundle &bundle) {
        const std::optional<QList<GroupRecord>> &listed =
            self ? self->m_chats->state().groups : std::nullopt;
        QStringList ids;
        for (const GroupRecord &group : listed ? *listed : bundle.groups)
            ids.append(group.id);
        return ids;
    };
    setup.repaint = [self] {
        if (self)
            emit self->changed();
    };
    setup.spawnWork = [self](SessionWork::Job job) {
        if (self)
            self->m_context->work.spawn(std::move(job));
    };
    return setup;
}

void HomeState::startArchiveNotice()
{
    // Not session work: the end of a session does not wait for the user's answer.
    spawnGuarded(m_notices->turnArchiveOffFromNotice(), CrashSource::session);
}

void HomeState::hideEmailNotice()
{
    if (!m_emailNoticeHidden) {
        m_emailNoticeHidden = true;
        emit changed();
    }
    spawnGuarded(
        [](std::shared_ptr<AccountStores> stores) -> QCoro::Task<void> {
            try {
                co_await stores->preferences.setBool(kEmailNoticeHiddenKey, true);
            } catch (const std::exception &) {
                // The notice comes back at the next start; nothing else is lost.
            }
        }(m_stores),
        CrashSource::session);
}

void HomeState::reloadOwnProfile()
{
    m_profileLoad = SharedResult<std::optional<UserRecord>>::start(
        loadOwnProfile(QPointer<HomeState>(this)));
}

QCoro::Task<std::optional<UserRecord>> HomeState::loadOwnProfile(QPointer<HomeState> self)
{
    if (!self)
        co_return std::nullopt;
    try {
        self->m_emailNoticeHidden =
            self->m_stores->preferences.getBool(kEmailNoticeHiddenKey).value_or(false);
    } catch (const FormatException &) {
        // An unreadable value counts as not hidden.
        self->m_emailNoticeHidden = false;
    }
    UsersApi users(self->m_apiClient);
    std::optional<UserRecord> user;
    try {
        user = co_await users.getUser(QStringLiteral("/users/me"));
    } catch (...) {
        // Without the record the e-mail stays unknown; nothing else waits for it.
    }
    if (self) {
        self->m_ownProfile = user;
        emit self->changed();
    }
    co_return user;
}

void HomeState::startMergeLayout()
{
    const std::shared_ptr<AccountStores> stores = m_stores;
    const QPointer<HomeState> self(this);
    m_context->work.spawn([stores, self]() -> QCoro::Task<void> {
        const std::optional<bool> changed = co_await stores->layout.mergeLayout();
        if (changed.value_or(false) && self)
            self->reloadAfterLayoutMerge();
    });
}

void HomeState::reloadAfterLayoutMerge()
{
    // The drafts follow with the chat list's change.
    m_chats->reloadAfterLayoutMerge();
    spawnGuarded(m_names->reload(), CrashSource::session);
}

void HomeState::onForeground()
{
    spawnRefresh(true);
    spawnGuarded(drainNativePanics(), CrashSource::session);
    m_chats->restartOpenChatTimer();
}

void HomeState::followRealtime()
{
    if (!m_realtime)
        return;
    // Back on the network: what waits in the outboxes goes.
    connect(m_realtime, &RealtimeClient::connected, this, [this] {
        const QPointer<HomeChats> chats(m_chats);
        m_context->work.spawn([chats] { return flushOutboxes(chats); });
    });
    // A silent message (a reaction, an edit, a service line) is no new message.
    connect(m_realtime, &RealtimeClient::messageArrived, this, [this](const MessageArrived &event) {
        if (!event.silent)
            onMessageArrived(event.groupId, event.seq);
    });
    connect(m_realtime, &RealtimeClient::groupInvited, this,
            [this](const GroupInvited &event) { onGroupEvent(event.groupId, false); });
    connect(m_realtime, &RealtimeClient::groupUpdated, this,
            [this](const GroupUpdated &event) { onGroupEvent(event.groupId, false); });
    connect(m_realtime, &RealtimeClient::groupCommitted, this,
            [this](const GroupCommitted &event) { onGroupEvent(event.groupId, false); });
    connect(m_realtime, &RealtimeClient::groupRemoved, this,
            [this](const GroupRemoved &event) { onGroupEvent(event.groupId, true); });
}

void HomeState::onMessageArrived(const QString &groupId, qint64 seq)
{
    const bool open = m_chats->openChatId() == groupId;
    if (!open)
        m_chats->noteNewMessage(groupId, seq);
    // The open chat is fetched as well: its page and its row show what the history holds.
    if (const SessionBundlePtr bundle = m_bundle; bundle && !bundle->fromCache) {
        const std::optional<QList<GroupRecord>> &listed = m_chats->state().groups;
        if (const auto group = findById(listed ? *listed : bundle->groups, groupId)) {
            const std::shared_ptr<SyncEngine> sync = bundle->syncEngine;
            const GroupRecord fetched = *group;
            m_context->work.spawn([sync, fetched] { return fetchQuietly(sync, fetched); });
        }
    }
    if (open)
        m_chats->restartOpenChatTimer();
    else
        m_chats->scheduleChatRefresh(groupId);
}

void HomeState::onGroupEvent(const QString &groupId, bool removed)
{
    if (removed && m_bundle)
        m_bundle->syncEngine->markGroupGone(groupId);
    spawnRefresh(false);
}

HomeState::~HomeState()
{
    m_layoutMerge.reset();
    auto ending = std::make_shared<Ending>(Ending{m_context, m_bundle});
    m_bundle.reset();
    m_ready.reset();
    KeyedChain<QString>::Job<void> job = [ending] { return finishEnding(ending); };
    spawnGuarded(accountSessionChain().run<void>(m_stores->accountId, std::move(job)),
                 CrashSource::session);
}

std::shared_ptr<SessionContext> HomeState::freshContext()
{
    auto context = std::make_shared<SessionContext>();
    context->stores = m_stores;
    context->realtime = m_realtime;
    context->steps = m_steps;
    context->status = m_status;
    const QPointer<HomeState> self(this);
    context->listedGroup = [self](const QString &groupId) -> std::optional<GroupRecord> {
        if (!self)
            return std::nullopt;
        if (self->m_chats && self->m_chats->state().groups)
            return findById(*self->m_chats->state().groups, groupId);
        return self->m_bundle ? findById(self->m_bundle->groups, groupId) : std::nullopt;
    };
    context->layoutMerged = [self] {
        if (self)
            self->reloadAfterLayoutMerge();
    };
    return context;
}

QCoro::Task<SessionBundlePtr> HomeState::sessionReady()
{
    const auto ready = m_ready;
    if (!ready)
        throw SessionGone();
    SessionBundlePtr bundle = co_await ready->wait();
    co_return bundle;
}

void HomeState::startSession()
{
    const std::shared_ptr<SessionContext> context = m_context;
    if (m_ending || context->work.stopped())
        return;
    m_steps->reset();
    m_status->setPhase(SessionPhase::starting);
    m_ready = SharedResult<SessionBundlePtr>::start(runStart(QPointer<HomeState>(this), context));
    const auto ready = m_ready;
    // Ending the session waits for a start under way as for the rest of its work.
    context->work.spawn([ready] { return awaitQuietly(ready); });
}

void HomeState::refreshAccount()
{
    if (m_ready && !m_ready->done())
        return;
    if (m_ending || m_context->work.stopped())
        return;
    m_chats->clearGroups();
    startSession();
    startArchiveNotice();
    const std::shared_ptr<SharedResult<SessionBundlePtr>> ready = m_ready;
    const QPointer<HomeChats> chats(m_chats);
    m_context->work.spawn([ready, chats] { return reloadAfterStart(ready, chats); });
}

QCoro::Task<std::optional<GroupRecord>> HomeState::openFindPerson(std::optional<QString> userId,
                                                                  FindPersonUi ui)
{
    const QPointer<HomeState> self(this);
    std::weak_ptr<GroupEngine> engine;
    {
        // Not held while the screen is shown: the session's end releases its bundle.
        SessionBundlePtr bundle;
        try {
            bundle = co_await sessionReady();
        } catch (...) {
            // Whatever ended the start, the screen cannot work without it.
        }
        if (!self)
            co_return std::nullopt;
        if (!bundle || !bundle->groupEngine) {
            ui.showSnack(QStringLiteral("Устройство ещё не готово"));
            co_return std::nullopt;
        }
        engine = bundle->groupEngine;
    }
    std::optional<GroupRecord> chat = co_await ui.show(std::move(engine), std::move(userId));
    if (self && chat)
        refreshAccount();
    co_return chat;
}

void HomeState::dismissRegistrationReset()
{
    m_status->setRegistrationReset(RegistrationReset::none);
    spawnGuarded(
        [](std::shared_ptr<AccountStores> stores) -> QCoro::Task<void> {
            try {
                co_await stores->preferences.remove(stores->registrationReset.key());
            } catch (const std::exception &) {
                // The notice shows again at the next start; nothing else depends on it.
            }
        }(m_stores),
        CrashSource::session);
}

QCoro::Task<SessionBundlePtr> HomeState::runStart(QPointer<HomeState> self,
                                                  std::shared_ptr<SessionContext> context)
{
    co_await accountSessionChain().drained(context->stores->accountId);
    std::exception_ptr failure;
    SessionBundlePtr bundle;
    try {
        bundle = co_await kiveta::startSession(context);
    } catch (...) {
        failure = std::current_exception();
    }
    const bool current = self && self->m_context == context && !context->work.stopped();
    if (failure) {
        if (current)
            context->status->setPhase(SessionPhase::failed, failureText(failure), failure);
        std::rethrow_exception(failure);
    }
    if (current) {
        const SessionBundlePtr previous = std::exchange(self->m_bundle, bundle);
        // The previous start's receipts stop: the new bundle has its own.
        if (previous && previous->receipts && previous != bundle)
            previous->receipts->dispose();
        self->m_chats->followSyncEngine(*bundle->syncEngine);
        self->m_layoutMerge.reset();
        if (!bundle->fromCache) {
            self->m_layoutMerge = std::make_unique<LayoutMergeScheduler>(
                context->stores->layout, [self] {
                    if (self)
                        self->startMergeLayout();
                });
            // On a phone the account's computer joins the chats it is not in yet; the job
            // holds the bundle, so the group engine outlives it.
            ApiClient &client = context->stores->apiClient;
            auto own = std::make_shared<OwnComputerChats>(*bundle->groupEngine, DevicesApi(client),
                                                          GroupsApi(client), bundle->device,
                                                          context->stores->accountId);
            context->work.spawn([own, bundle]() -> QCoro::Task<void> {
                co_await own->addOwnComputerToChats(false);
            });
        }
        context->status->setPhase(SessionPhase::running);
    }
    co_return bundle;
}

QCoro::Task<void> HomeState::endSession()
{
    QPointer<HomeState> self(this);
    m_layoutMerge.reset();
    auto ending = std::make_shared<Ending>(Ending{m_context, m_bundle});
    m_bundle.reset();
    co_await stopSession(ending->context, ending->bundle);
    if (self) {
        m_ready.reset();
        m_context = freshContext();
    }
    ending->bundle.reset();
    ending->context->client.reset();
}

QCoro::Task<void> HomeState::signOut(LogoutChoice choice)
{
    if (m_ending)
        co_return;
    QPointer<HomeState> self(this);
    m_ending = true;
    m_signOutError.clear();
    const std::shared_ptr<AccountStores> stores = m_stores;
    const std::shared_ptr<SessionStatus> status = m_status;
    ApiClient *apiClient = &m_apiClient;
    SessionStore *sessionStore = &m_sessionStore;
    const QSet<QString> chats = knownAccountChats(*stores, m_bundle);
    co_await endSession();
    status->setPhase(SessionPhase::ended);
    std::exception_ptr failure;
    try {
        co_await signOutStopped(choice, *apiClient, *sessionStore, stores, chats);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_ending = false;
    if (failure) {
        m_signOutError = kSignOutFailedPrefix + failureText(failure);
        status->setPhase(SessionPhase::failed, m_signOutError);
    }
}

QCoro::Task<void> HomeState::startOver()
{
    if (m_ending)
        co_return;
    QPointer<HomeState> self(this);
    m_ending = true;
    const std::shared_ptr<AccountStores> stores = m_stores;
    const std::shared_ptr<SessionStatus> status = m_status;
    co_await endSession();
    std::exception_ptr failure;
    try {
        co_await wipeForStartOver(stores);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_ending = false;
    if (failure) {
        status->setPhase(SessionPhase::failed, failureText(failure), failure);
        co_return;
    }
    // The wiped read counts leave the list too; the new start brings the rest.
    m_chats->loadReadCursors();
    refreshAccount();
}

} // namespace kiveta
