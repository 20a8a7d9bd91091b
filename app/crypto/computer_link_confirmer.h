#pragma once
// The phone's side of linking: a scanned code is parsed, checked against the computer the server
// names for the link, put to the user, and confirmed with the computer's identity statement
// signed by the account identity key. Every refusal becomes a text for the scanner screen.

#include "app/crypto/device_link_code.h"
#include "app/crypto/device_links_api.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace kiveta {

class ComputerLinkConfirmer : public QObject
{
    Q_OBJECT
public:
    // The account identity key's signature, none on a device without that key.
    using Signer = std::function<QCoro::Task<std::optional<QByteArray>>(QByteArray message)>;
    using AskUser = std::function<QCoro::Task<bool>(DeviceRecord computer)>;
    static constexpr std::chrono::milliseconds kRetryAfter{3000};

    ComputerLinkConfirmer(DeviceLinksApi linksApi, QString userId, Signer signer, AskUser askUser,
                          QObject *parent = nullptr);

    // One scanned text: ignored while busy or when it was just handled; the confirmed computer
    // when the link went through.
    QCoro::Task<std::optional<DeviceRecord>> onCodeText(QString text);
    QCoro::Task<std::optional<DeviceRecord>> confirm(DeviceLinkCode code);

    bool busy() const { return m_busy; }
    const std::optional<QString> &errorText() const { return m_errorText; }

signals:
    void changed();

private:
    void showError(QString text);

    DeviceLinksApi m_linksApi;
    QString m_userId;
    Signer m_signer;
    AskUser m_askUser;
    bool m_busy = false;
    std::optional<QString> m_lastHandled;
    std::optional<QString> m_errorText;
};

// The scanner's text for a refused link request.
QString linkFailureText(const ApiException &error);

} // namespace kiveta
