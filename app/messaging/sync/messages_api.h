#pragma once
// The REST calls on a group's messages: posting one encrypted message, listing the messages after
// a seq, the deleted seqs, and deleting one. Holds only the authorised client.

#include "app/core/local_time.h"
#include "app/messaging/sync/server_message.h"
#include "app/server/api_client.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <optional>

namespace kiveta {

struct SendReply
{
    qint64 seq = 0;     // 0 when the reply names none
    Micros receivedAt{}; // now when the reply has none or it does not parse
};

class MessagesApi
{
public:
    explicit MessagesApi(ApiClient &client)
        : m_client(&client)
    {}

    // A 409 becomes MessageEpochAhead, MessageGenerationTaken or MessageAlreadyAccepted; any other
    // HTTP failure an ApiException.
    QCoro::Task<SendReply> postMessage(QString groupId, qint64 epoch, qint64 generation,
                                       QByteArray ciphertext, QStringList attachments, bool silent);
    QCoro::Task<QList<ServerMessage>> listMessages(QString groupId, qint64 after,
                                                   std::optional<int> limit = std::nullopt);
    QCoro::Task<QList<qint64>> listDeleted(QString groupId);
    QCoro::Task<void> deleteMessage(QString groupId, qint64 seq);

private:
    ApiClient *m_client;
};

} // namespace kiveta
