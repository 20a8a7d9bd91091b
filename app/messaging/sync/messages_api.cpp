/*
 * Builds the requests for a group's messages, sends them through the shared client and turns the
 * replies into values or exceptions. Posting catches the HTTP failure itself, because the body of
 * a 409 decides which exception the sender gets; other failures go through apiErrorFrom. Listing
 * and deleting hand the pending call to shared request helpers, and the two listings add a reader
 * that converts the JSON. All paths come from one builder.
 */
#include "app/messaging/sync/messages_api.h"

#include "app/server/api_failure.h"
#include "app/server/path_segment.h"

#include <QDateTime>
#include <QTimeZone>

namespace kiveta {

namespace {

// The group id goes through pathSegment, but the tail is appended as it is, so callers must pass
// it ready for a URL. A tail of "/deleted" ends the path in /messages/deleted.
QString messagesPath(const QString &groupId, const QString &tail = {})
{
    return QStringLiteral("/groups/") + pathSegment(groupId) + QStringLiteral("/messages") + tail;
}

// A missing key and a value that is not a string both give nullopt, so callers need only one
// check.
std::optional<Micros> timeIn(const nlohmann::json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return parseIso(QString::fromStdString(found->get<std::string>()));
}

// The 409 replies name what the server already holds at the entry's (epoch, generation).
std::exception_ptr sendConflict(const HttpReply &reply)
{
    std::optional<nlohmann::json> parsed = reply.json();
    // A body that is absent, unparsable or not an object becomes an empty object. It then matches
    // none of the checks below and ends as MessageAlreadyAccepted without a seq.
    const nlohmann::json body =
        parsed && parsed->is_object() ? std::move(*parsed) : nlohmann::json::object();
    // The order decides when a body has several fields: currentEpoch wins over collision, and
    // collision over seq.
    if (const auto epoch = body.find("currentEpoch"); epoch != body.end() && epoch->is_number())
        return std::make_exception_ptr(MessageEpochAhead(epoch->get<qint64>()));
    if (const auto collision = body.find("collision");
        collision != body.end() && collision->is_boolean() && collision->get<bool>())
        return std::make_exception_ptr(MessageGenerationTaken());
    std::optional<qint64> seq;
    if (const auto found = body.find("seq"); found != body.end() && found->is_number())
        seq = found->get<qint64>();
    // Stays invalid when the reply gives no usable time; postFailureAction tests for that and
    // falls back to the entry's creation time.
    QDateTime receivedAt;
    if (const auto at = timeIn(body, "receivedAt"))
        receivedAt = QDateTime::fromMSecsSinceEpoch(toMillis(*at), QTimeZone::utc());
    return std::make_exception_ptr(MessageAlreadyAccepted(seq, receivedAt));
}

} // namespace

QCoro::Task<SendReply> MessagesApi::postMessage(QString groupId, qint64 epoch, qint64 generation,
                                                QByteArray ciphertext, QStringList attachments,
                                                bool silent)
{
    nlohmann::ordered_json body;
    body["epoch"] = epoch;
    body["generation"] = generation;
    body["ciphertext"] = ciphertext.toBase64().toStdString();
    // The attachments and silent fields are sent only when they carry something; an empty list or
    // a false flag leaves the key out.
    if (!attachments.isEmpty()) {
        auto keys = nlohmann::ordered_json::array();
        for (const QString &key : attachments)
            keys.push_back(key.toStdString());
        body["attachments"] = std::move(keys);
    }
    if (silent)
        body["silent"] = true;
    HttpRequest request = jsonRequest("POST", messagesPath(groupId), std::move(body));

    std::optional<HttpReply> reply;
    std::optional<HttpFailure> failure;
    try {
        reply.emplace(co_await m_client->sendAuthorised(std::move(request)));
    } catch (const HttpFailure &error) {
        failure.emplace(error);
    }
    if (failure) {
        // A failure may carry no reply at all, so that is checked before the status. For example,
        // a 409 with {"currentEpoch": 7} leaves here as MessageEpochAhead(7).
        if (failure->reply && failure->reply->status == 409)
            std::rethrow_exception(sendConflict(*failure->reply));
        throw apiErrorFrom(*failure);
    }
    if (reply->body.trimmed().isEmpty())
        throw emptyReplyError();
    const std::optional<nlohmann::json> json = reply->json();
    SendReply result;
    // Set before the body is read, so a reply without a usable time still yields one.
    result.receivedAt = nowMicros();
    if (json && json->is_object()) {
        if (const auto seq = json->find("seq"); seq != json->end() && seq->is_number())
            result.seq = seq->get<qint64>();
        if (const auto at = timeIn(*json, "receivedAt"))
            result.receivedAt = *at;
    }
    co_return result;
}

QCoro::Task<QList<ServerMessage>> MessagesApi::listMessages(QString groupId, qint64 after,
                                                            std::optional<int> limit)
{
    // With after 40 and limit 50 the path ends in /messages?after=40&limit=50.
    QString path = messagesPath(groupId) + QStringLiteral("?after=") + QString::number(after);
    if (limit)
        path += QStringLiteral("&limit=") + QString::number(*limit);
    std::function<ServerMessage(const nlohmann::json &)> reader = readServerMessage;
    HttpRequest request = jsonRequest("GET", std::move(path));
    co_return co_await requestList<ServerMessage>(m_client->sendAuthorised(std::move(request)),
                                                  std::move(reader));
}

QCoro::Task<QList<qint64>> MessagesApi::listDeleted(QString groupId)
{
    // Null reads as an empty list. One element that is not a number fails the whole reply: [3, 8]
    // gives both seqs, [3, "8"] throws.
    std::function<QList<qint64>(const nlohmann::json &)> reader = [](const nlohmann::json &json) {
        QList<qint64> seqs;
        if (json.is_null())
            return seqs;
        if (!json.is_array())
            throw FormatException(QStringLiteral("expected a list"));
        for (const auto &seq : json) {
            if (!seq.is_number())
                throw FormatException(QStringLiteral("expected a number"));
            seqs.append(seq.get<qint64>());
        }
        return seqs;
    };
    HttpRequest request = jsonRequest("GET", messagesPath(groupId, QStringLiteral("/deleted")));
    co_return co_await requestJson<QList<qint64>>(m_client->sendAuthorised(std::move(request)),
                                                  std::move(reader), true);
}

QCoro::Task<void> MessagesApi::deleteMessage(QString groupId, qint64 seq)
{
    HttpRequest request =
        jsonRequest("DELETE", messagesPath(groupId, QStringLiteral("/") + QString::number(seq)));
    co_await requestIgnoringBody(m_client->sendAuthorised(std::move(request)));
}

} // namespace kiveta
