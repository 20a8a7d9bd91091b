#pragma once
// On the phone, after a computer was linked (and at each chat-list and account refresh): adds the
// account's computer to every chat this phone is in and the computer is not. A computer whose key
// packages are not on the server yet is tried again, 3 seconds apart.

#include "app/crypto/group_engine.h"

#include <QObject>

#include <chrono>

namespace kiveta {

class OwnComputerChats : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPassesWaitingForNew = 20;
    static constexpr std::chrono::milliseconds kPassInterval{3000};

    OwnComputerChats(GroupEngine &engine, DevicesApi devicesApi, GroupsApi groupsApi,
                     DeviceRecord ownDevice, QString ownUserId, QObject *parent = nullptr);

    // Single flight; does nothing on a computer.
    QCoro::Task<void> addOwnComputerToChats(bool waitForNew);

private:
    // True when nothing is left to add.
    QCoro::Task<bool> runPass();

    GroupEngine &m_engine;
    DevicesApi m_devicesApi;
    GroupsApi m_groupsApi;
    DeviceRecord m_ownDevice;
    QString m_ownUserId;
    bool m_running = false;
};

} // namespace kiveta
