/*
 * Finds the account's linked computer and has the group engine add it to the chats this device is
 * in and the computer is not. One public call makes one or more passes, with a single-shot timer
 * between them; a pass fetches devices, then groups, and its result tells the loop whether to
 * stop. The running flag keeps passes of two calls from overlapping.
 */
#include "app/crypto/own_computer_chats.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QTimer>

namespace kiveta {

OwnComputerChats::OwnComputerChats(GroupEngine &engine, DevicesApi devicesApi, GroupsApi groupsApi,
                                   DeviceRecord ownDevice, QString ownUserId, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_devicesApi(devicesApi)
    , m_groupsApi(groupsApi)
    , m_ownDevice(std::move(ownDevice))
    , m_ownUserId(std::move(ownUserId))
{}

QCoro::Task<void> OwnComputerChats::addOwnComputerToChats(bool waitForNew)
{
    // The flag is set before the first wait, so an overlapping call returns at once, without
    // waiting for the running one or passing on its waitForNew.
    if (m_ownDevice.kind == DeviceKind::desktop || m_running)
        co_return;
    m_running = true;
    // The object may be destroyed while the coroutine waits, so the guard is checked before the
    // next pass and before the flag is touched.
    QPointer<OwnComputerChats> self(this);
    std::exception_ptr error;
    try {
        // Twenty passes have 19 pauses of 3 seconds between them, so at most 57 seconds go to
        // pauses.
        const int passes = waitForNew ? kPassesWaitingForNew : 1;
        for (int pass = 0; pass < passes; ++pass) {
            if (pass > 0) {
                QTimer wait;
                wait.setSingleShot(true);
                wait.start(kPassInterval);
                co_await wait;
            }
            if (!self || co_await runPass())
                break;
        }
    } catch (...) {
        // The exception is held back until the flag is cleared; otherwise every later call would
        // return at once.
        error = std::current_exception();
    }
    if (self)
        m_running = false;
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<bool> OwnComputerChats::runPass()
{
    std::function<QCoro::Task<QList<DeviceRecord>>()> listDevices = [this] {
        return m_devicesApi.listDevices();
    };
    const auto devices = co_await runOptionalCall<QList<DeviceRecord>>(
        QStringLiteral("свои устройства"), listDevices);
    // Without a device list the run ends, while a missing group list further down returns false
    // and so allows another pass.
    if (!devices)
        co_return true;
    const auto computer =
        std::find_if(devices->begin(), devices->end(), [&](const DeviceRecord &d) {
            return d.kind == DeviceKind::desktop && d.linked && d.id != m_ownDevice.id;
        });
    if (computer == devices->end())
        co_return true;
    const QString computerId = computer->id;
    std::function<QCoro::Task<QList<GroupRecord>>()> listGroups = [this] {
        return m_groupsApi.listGroups();
    };
    const auto groups = co_await runOptionalCall<QList<GroupRecord>>(
        QStringLiteral("чаты для своего компьютера"), listGroups);
    if (!groups)
        co_return false;
    int missing = 0;
    for (const GroupRecord &group : *groups) {
        const auto isMember = [&group](const QString &deviceId) {
            return std::any_of(group.members.begin(), group.members.end(),
                               [&](const MemberRecord &m) { return m.deviceId == deviceId; });
        };
        // Chats that already have the computer are passed over, so a repeated pass takes up just
        // those still lacking it.
        if (!isMember(m_ownDevice.id) || isMember(computerId))
            continue;
        std::function<QCoro::Task<bool>()> add = [this, group, computerId] {
            QList<DeviceToAdd> devices{{computerId, m_ownUserId}};
            return m_engine.addDevices(group, devices);
        };
        const auto added =
            co_await runOptionalCall<bool>(QStringLiteral("компьютер в чат"), std::move(add));
        // An empty result and a plain false both count as missing: one such chat among three makes
        // the pass return false.
        if (!added || !*added)
            ++missing;
    }
    co_return missing == 0;
}

} // namespace kiveta
