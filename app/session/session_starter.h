#pragma once
// Starting a signed-in session: the network start (device registration, realtime, invitations,
// the group list, the history, the archive, the engines, the receipts) and, without the
// network, the quick start from what this computer holds; then the post-start work of a network
// start (fetching every group, flushing the outboxes, the archive catch-up, the push token),
// which acts only while its start is the latest.

#include "app/messaging/archive/archive_writer.h"
#include "app/session/account_stores.h"
#include "app/session/session_bundle.h"
#include "app/session/session_status.h"
#include "app/session/session_steps.h"
#include "app/session/session_work.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace kiveta {

class ApiClient;
class RealtimeClient;

// The start stops here when the server says this computer is not linked to the account.
class DeviceNotLinked : public AppException
{
public:
    explicit DeviceNotLinked(DeviceRecord device);
    DeviceRecord device;
};

// What every start of one account shares with the work it leaves running.
struct SessionContext
{
    std::shared_ptr<AccountStores> stores;
    RealtimeClient *realtime = nullptr;
    std::shared_ptr<SessionSteps> steps = std::make_shared<SessionSteps>();
    std::shared_ptr<SessionStatus> status = std::make_shared<SessionStatus>();
    SessionWork work;
    // Opened by the first start and kept for the later ones, so one client holds the state.
    std::shared_ptr<const MlsClient> client;
    // The chat list's record of a group, none when it does not list the group.
    std::function<std::optional<GroupRecord>(const QString &groupId)> listedGroup;
    // The start's layout merge changed the layout stores.
    std::function<void()> layoutMerged;
};

namespace step {
inline const QString kRegisterDevice = QStringLiteral("регистрация устройства");
inline const QString kRealtime = QStringLiteral("соединение в реальном времени");
inline const QString kInvites = QStringLiteral("разбор приглашений");
inline const QString kGroups = QStringLiteral("список групп");
inline const QString kOrphans = QStringLiteral("уборка осиротевших групп");
inline const QString kHistory = QStringLiteral("история сообщений");
inline const QString kArchiveRestore = QStringLiteral("восстановление из архива");
inline const QString kLayoutMerge = QStringLiteral("слияние раскладки");
inline const QString kArchiveBackfill = QStringLiteral("дозагрузка из архива");
inline const QString kEngines = QStringLiteral("движки групп и синхронизации");
inline const QString kReceipts = QStringLiteral("отметки о прочтении");
inline const QString kFetchGroups = QStringLiteral("загрузка сообщений групп");
inline const QString kFlushOutboxes = QStringLiteral("отправка очереди");
inline const QString kArchiveCatchUp = QStringLiteral("догон архива после запуска");
inline const QString kPush = QStringLiteral("push-токен");
inline const QString kQuickStart = QStringLiteral("быстрый запуск из кэша");
} // namespace step

// Loads the account keys, opens the MLS state unless it is open and runs the network start; with no
// answer from the server it falls back to the quick start, and fails with the first failure when
// there is none to fall back to.
QCoro::Task<SessionBundlePtr> startSession(std::shared_ptr<SessionContext> context);
QCoro::Task<SessionBundlePtr> bootstrapSession(std::shared_ptr<SessionContext> context,
                                               std::shared_ptr<const MlsClient> client);
// Null when this device never registered for the account.
QCoro::Task<SessionBundlePtr> restoreSessionFromCache(std::shared_ptr<SessionContext> context,
                                                      std::shared_ptr<const MlsClient> client);
// The chat-list banner of a run of the invites: how many failed and what went wrong first.
FailureBanner inviteFailureBanner(const InviteResult &invited);
// Started by the network start, not awaited by it.
QCoro::Task<void> runPostStart(std::shared_ptr<SessionContext> context, SessionBundlePtr bundle,
                               int run);

} // namespace kiveta
