#pragma once
// What the screens show of the signed-in session while it starts and runs: whether it runs from
// the local cache, the unlinked device, the registration reset, the invite and fetch failure
// banners, the archive offer and password prompt, and the run number of the latest network
// start. Each setter tells the listeners only of a real change.

#include "app/core/app_enums.h"
#include "app/crypto/api_records.h"

#include <QObject>
#include <QString>

#include <exception>
#include <optional>

namespace kiveta {

KIVETA_ENUM(SessionPhase, starting, running, failed, ended);

struct FailureBanner
{
    int count = 0;
    QString firstText;
    bool operator==(const FailureBanner &) const = default;
};

class SessionStatus : public QObject
{
    Q_OBJECT
public:
    SessionPhase phase() const { return m_phase; }
    const QString &failureText() const { return m_failureText; }
    // What the failed start threw; none for a failure that left only its text.
    const std::exception_ptr &failure() const { return m_failure; }
    int startRun() const { return m_startRun; }
    bool runningFromCache() const { return m_runningFromCache; }
    const std::optional<DeviceRecord> &unlinkedDevice() const { return m_unlinkedDevice; }
    RegistrationReset registrationReset() const { return m_registrationReset; }
    const FailureBanner &inviteFailures() const { return m_inviteFailures; }
    const FailureBanner &fetchFailures() const { return m_fetchFailures; }
    bool archiveOffer() const { return m_archiveOffer; }
    bool archivePasswordPrompt() const { return m_archivePasswordPrompt; }

    void setPhase(SessionPhase phase, QString failureText = {}, std::exception_ptr failure = {});
    // The next run number.
    int raiseStartRun();
    void setRunningFromCache(bool value);
    void setUnlinkedDevice(std::optional<DeviceRecord> device);
    void setRegistrationReset(RegistrationReset reason);
    void setInviteFailures(FailureBanner banner);
    void setFetchFailures(FailureBanner banner);
    void setArchiveOffer(bool value);
    void setArchivePasswordPrompt(bool value);

signals:
    void changed();
    // A receipt moved how far a chat is read.
    void readChanged(const QString &groupId);

private:
    template<typename T>
    void assign(T &field, T value)
    {
        if (field == value)
            return;
        field = std::move(value);
        emit changed();
    }

    SessionPhase m_phase = SessionPhase::starting;
    QString m_failureText;
    std::exception_ptr m_failure;
    int m_startRun = 0;
    bool m_runningFromCache = false;
    std::optional<DeviceRecord> m_unlinkedDevice;
    RegistrationReset m_registrationReset = RegistrationReset::none;
    FailureBanner m_inviteFailures;
    FailureBanner m_fetchFailures;
    bool m_archiveOffer = false;
    bool m_archivePasswordPrompt = false;
};

} // namespace kiveta
