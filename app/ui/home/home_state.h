#pragma once
// The home screen's state: it starts the signed-in session (a network start, or the quick start
// from this computer's data without the network), keeps the pending or finished start that every
// screen awaits, starts again when the realtime connection returns to a session that runs from
// the cache, and ends the session by sign-out or starts it over. Its chat list follows the
// server: shown at once from what this computer keeps, refreshed at the start, every hour, on
// group events and when the window comes back to the front, counting new messages. Dropping the
// state ends its session's background work; the account's data stays.

#include "app/core/app_enums.h"
#include "app/chats/user_record.h"
#include "app/core/shared_result.h"
#include "app/session/session_bundle.h"
#include "app/session/session_starter.h"
#include "app/ui/home/archive_notices.h"
#include "app/ui/home/home_chats.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace kiveta {

class ApiClient;
class ContactNamesController;
class LayoutMergeScheduler;
class Preferences;
class PushProvider;
class RealtimeClient;
class SecureStorage;
class SessionStore;

// What opening the find-a-person screen needs from the page that shows it.
struct FindPersonUi
{
    // A notice of four seconds over the page.
    std::function<void(QString text)> showSnack;
    // Shows the screen for the session's engine, looking up the person from a link when one is
    // given; answers the direct chat made or reopened there, none when it closed otherwise.
    std::function<QCoro::Task<std::optional<GroupRecord>>(std::weak_ptr<GroupEngine> engine,
                                                          std::optional<QString> userId)>
        show;
};

class HomeState : public QObject
{
    Q_OBJECT
public:
    static inline const QString kEmailNoticeHiddenKey = QStringLiteral("email_notice_hidden");
    static inline const QString kSignOutFailedPrefix = QStringLiteral("Не удалось выйти: ");

    // Everything given must outlive the state; the realtime client may be none.
    HomeState(QString accountId, ApiClient &apiClient, SessionStore &sessionStore,
              Preferences &preferences, SecureStorage storage, RealtimeClient *realtime,
              PushProvider &pushProvider, QObject *parent = nullptr);
    ~HomeState() override;

    const QString &accountId() const { return m_stores->accountId; }
    const SessionStatus &status() const { return *m_status; }
    const SessionSteps &steps() const { return *m_steps; }
    const std::shared_ptr<AccountStores> &stores() const { return m_stores; }
    // The finished start's bundle; none while starting, after a failure or once ended.
    SessionBundlePtr bundle() const { return m_bundle; }
    // The pending or finished start; fails when no start is pending or finished.
    QCoro::Task<SessionBundlePtr> sessionReady();
    // The chat list: it follows the server through its refreshes and the realtime events.
    HomeChats &chats() { return *m_chats; }
    // The account's own names for people; every change repaints the home screen.
    ContactNamesController &contactNames() { return *m_names; }
    // The connection to the server's events; none when the state was made without one.
    RealtimeClient *realtime() const { return m_realtime; }
    // The archive's notice and password prompt; the screen gives them their dialogs.
    ArchiveNotices &archiveNotices() { return *m_notices; }
    // The account's own record once loaded, else none.
    const std::optional<UserRecord> &ownProfile() const { return m_ownProfile; }
    bool emailNoticeHidden() const { return m_emailNoticeHidden; }
    // The e-mail notice goes, now and at later starts.
    void hideEmailNotice();
    // The own record again, as after the e-mail was confirmed.
    void reloadOwnProfile();
    // What the last sign-out that failed left to tell, else empty.
    const QString &signOutError() const { return m_signOutError; }

    // Replaces the pending or finished start by a new one.
    void startSession();
    // Unless a start is pending: the list goes back to the session's own, a new start, and the
    // chats reloaded from it once it is ready.
    void refreshAccount();
    QCoro::Task<void> signOut(LogoutChoice choice);
    QCoro::Task<void> startOver();
    // The registration-reset notice goes, and its preference with it.
    void dismissRegistrationReset();
    // Once the session is ready, the find-a-person screen; "Устройство ещё не готово" when the
    // start failed. A direct chat made or reopened there starts the session again, so the list
    // holds it; the chat is answered for the page to open.
    QCoro::Task<std::optional<GroupRecord>> openFindPerson(std::optional<QString> userId,
                                                           FindPersonUi ui);

signals:
    void changed();

private:
    static QCoro::Task<SessionBundlePtr> runStart(QPointer<HomeState> self,
                                                  std::shared_ptr<SessionContext> context);
    // Stops the work, lets the bundle go and makes a fresh context for a later start.
    QCoro::Task<void> endSession();
    std::shared_ptr<SessionContext> freshContext();
    HomeChatsSetup chatsSetup();
    void followRealtime();
    // A new message: fetched; for a chat that is not open also counted, and its read count
    // refreshed a second after the last such message; the open chat refreshes on its own timer.
    void onMessageArrived(const QString &groupId, qint64 seq);
    // An invitation, a change or a removal of a group; a removal first marks the group gone.
    void onGroupEvent(const QString &groupId, bool removed);
    // The layout merge; when it changed the layout stores, the list and the names follow.
    void startMergeLayout();
    void reloadAfterLayoutMerge();
    // The window came back to the front.
    void onForeground();
    ArchiveNoticesSetup noticesSetup();
    // The own record and whether the e-mail notice was hidden; failures are left out.
    static QCoro::Task<std::optional<UserRecord>> loadOwnProfile(QPointer<HomeState> self);
    void startArchiveNotice();
    // Forced: beside a running single-flight refresh, with the own keys updated when due.
    void spawnRefresh(bool forced);

    ApiClient &m_apiClient;
    SessionStore &m_sessionStore;
    RealtimeClient *m_realtime;
    std::shared_ptr<AccountStores> m_stores;
    std::shared_ptr<SessionSteps> m_steps;
    std::shared_ptr<SessionStatus> m_status;
    std::shared_ptr<SessionContext> m_context;
    std::shared_ptr<SharedResult<SessionBundlePtr>> m_ready;
    SessionBundlePtr m_bundle;
    QString m_signOutError;
    bool m_ending = false;
    ContactNamesController *m_names = nullptr;
    std::unique_ptr<ArchiveNotices> m_notices;
    std::optional<UserRecord> m_ownProfile;
    bool m_emailNoticeHidden = false;
    std::shared_ptr<SharedResult<std::optional<UserRecord>>> m_profileLoad;
    HomeChats *m_chats = nullptr;
    QTimer m_hourlyRefresh;
    // The window is in front; it was in front and has left it since.
    bool m_inFront = false;
    bool m_leftFront = false;
    // Merges the layout after local edits and other devices' announcements; only while a
    // network session runs.
    std::unique_ptr<LayoutMergeScheduler> m_layoutMerge;
};

} // namespace kiveta
