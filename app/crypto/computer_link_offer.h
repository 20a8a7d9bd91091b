#pragma once
// The computer's side of linking: it offers a link, shows its code and polls every 2 seconds
// until the phone has confirmed it; an expired link is replaced by a new one at once.

#include "app/core/crash_log.h"
#include "app/crypto/device_link_code.h"
#include "app/crypto/device_links_api.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace kiveta {

class ComputerLinkOffer : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval{2000};

    ComputerLinkOffer(DeviceLinksApi linksApi, DeviceRecord computer,
                      std::function<void()> onConfirmed, QObject *parent = nullptr);

    QCoro::Task<void> startOffer();
    QCoro::Task<void> poll();

    const std::optional<DeviceLinkCode> &code() const { return m_code; }
    const std::optional<QString> &errorText() const { return m_errorText; }

signals:
    void changed();

private:
    QCoro::Task<void> pollFromTimer();

    DeviceLinksApi m_linksApi;
    DeviceRecord m_computer;
    std::function<void()> m_onConfirmed;
    std::optional<DeviceLinkCode> m_code;
    std::optional<QString> m_errorText;
    QTimer m_timer;
    bool m_polling = false;
};

} // namespace kiveta
