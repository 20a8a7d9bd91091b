/*
 * Stores what the screens show and signals after the write, so a slot reads the new values. Plain
 * setters go through assign; setPhase compares its three fields together and so sends one signal
 * for all.
 */
#include "app/session/session_status.h"

namespace kiveta {

void SessionStatus::setPhase(SessionPhase phase, QString failureText, std::exception_ptr failure)
{
    // Exception pointers are equal only for the same exception object, so a new failure with the
    // same text still counts as a change.
    if (m_phase == phase && m_failureText == failureText && m_failure == failure)
        return;
    m_phase = phase;
    m_failureText = std::move(failureText);
    m_failure = std::move(failure);
    emit changed();
}

int SessionStatus::raiseStartRun()
{
    ++m_startRun;
    emit changed();
    return m_startRun;
}

void SessionStatus::setRunningFromCache(bool value)
{
    assign(m_runningFromCache, value);
}

void SessionStatus::setUnlinkedDevice(std::optional<DeviceRecord> device)
{
    assign(m_unlinkedDevice, std::move(device));
}

void SessionStatus::setRegistrationReset(RegistrationReset reason)
{
    assign(m_registrationReset, reason);
}

void SessionStatus::setInviteFailures(FailureBanner banner)
{
    assign(m_inviteFailures, std::move(banner));
}

void SessionStatus::setFetchFailures(FailureBanner banner)
{
    assign(m_fetchFailures, std::move(banner));
}

void SessionStatus::setArchiveOffer(bool value)
{
    assign(m_archiveOffer, value);
}

void SessionStatus::setArchivePasswordPrompt(bool value)
{
    assign(m_archivePasswordPrompt, value);
}

} // namespace kiveta
