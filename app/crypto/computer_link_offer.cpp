/*
 * Keeps one link on offer and asks the server about it until it is confirmed. startOffer creates
 * the link, builds the code and starts m_timer, whose ticks run poll through pollFromTimer. poll
 * calls startOffer again when the link has expired and stops the timer once it is confirmed.
 * startOffer has to succeed once first, since poll does nothing without a code.
 */
#include "app/crypto/computer_link_offer.h"

#include <QPointer>

namespace kiveta {

ComputerLinkOffer::ComputerLinkOffer(DeviceLinksApi linksApi, DeviceRecord computer,
                                     std::function<void()> onConfirmed, QObject *parent)
    : QObject(parent)
    , m_linksApi(linksApi)
    , m_computer(std::move(computer))
    , m_onConfirmed(std::move(onConfirmed))
{
    m_timer.setInterval(kPollInterval);
    connect(&m_timer, &QTimer::timeout, this, [this] { pollFromTimer(); });
}

QCoro::Task<void> ComputerLinkOffer::pollFromTimer()
{
    std::exception_ptr error;
    try {
        co_await poll();
    } catch (...) {
        error = std::current_exception();
    }
    // Awaited after the handler, because co_await is not allowed inside a catch block. The timer's
    // lambda drops the task, so an exception left in it would reach nobody.
    if (error)
        co_await CrashLog().recordError(error, CrashSource::async);
}

QCoro::Task<void> ComputerLinkOffer::startOffer()
{
    // Ticks pause while the new link is requested; only success starts them again.
    m_timer.stop();
    QPointer<ComputerLinkOffer> self(this);
    std::optional<LinkOffer> offer;
    std::optional<QString> failure;
    try {
        offer = co_await m_linksApi.createLink();
    } catch (const ApiException &error) {
        failure = error.message;
    }
    if (!self)
        co_return;
    if (failure) {
        m_errorText = failure;
    } else {
        m_code = DeviceLinkCode{offer->id, deviceFingerprint(m_computer.signaturePublicKey)};
        m_errorText.reset();
        m_timer.start();
    }
    emit changed();
}

QCoro::Task<void> ComputerLinkOffer::poll()
{
    // When a reply takes longer than the 2-second interval, the next tick returns here instead of
    // sending a second request.
    if (!m_code || m_polling)
        co_return;
    m_polling = true;
    QPointer<ComputerLinkOffer> self(this);
    std::optional<LinkState> state;
    std::exception_ptr other;
    try {
        state = co_await m_linksApi.linkState(m_code->linkId);
    } catch (const ApiException &) {
        // The next tick asks again.
        state.reset();
    } catch (...) {
        other = std::current_exception();
    }
    if (!self)
        co_return;
    m_polling = false;
    if (other)
        std::rethrow_exception(other);
    if (state == LinkState::expired) {
        co_await startOffer();
    } else if (state == LinkState::confirmed) {
        m_timer.stop();
        if (m_onConfirmed)
            m_onConfirmed();
    }
}

} // namespace kiveta
