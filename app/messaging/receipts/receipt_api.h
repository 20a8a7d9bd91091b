#pragma once
// The REST calls of read receipts: the account's receipt setting, and the sealed receipts of a
// group. A 409 is ReceiptSettingChanged, a 422 ReceiptGroupTooLarge, and a 404 that is not about
// a missing group ReceiptsNotSupported (the server has no receipts at all); every other failure
// is an ApiException.

#include "app/core/local_time.h"
#include "app/server/api_client.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

namespace kiveta {

struct SealedReceipt
{
    QString deviceId;
    QByteArray sealed;
    Micros sentAt;
    qint64 epoch = 0;
    bool accountMode = false;
    qint64 revision = 0;
    bool operator==(const SealedReceipt &) const = default;
};

// Throws FormatException("unexpected receipt payload") without a device id, sealed bytes in
// base64 or a readable sending time.
SealedReceipt readSealedReceipt(const nlohmann::json &json);

struct ReceiptSettings
{
    bool enabled = true;
    qint64 version = 0;
    bool operator==(const ReceiptSettings &) const = default;
};

ReceiptSettings readReceiptSettings(const nlohmann::json &json);

struct ReceiptPutResult
{
    bool accepted = false;
    qint64 revision = 0;
    bool operator==(const ReceiptPutResult &) const = default;
};

class ReceiptApi
{
public:
    explicit ReceiptApi(ApiClient &client)
        : m_client(&client)
    {}

    QCoro::Task<ReceiptSettings> getSettings();
    QCoro::Task<QList<SealedReceipt>> list(QString groupId);
    QCoro::Task<ReceiptPutResult> put(QString groupId, bool accountMode, qint64 epoch,
                                      QByteArray sealed, qint64 revision, qint64 version);

private:
    ApiClient *m_client;
};

} // namespace kiveta
