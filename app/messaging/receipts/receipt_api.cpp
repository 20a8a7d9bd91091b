/*
 * Speaks to the server about read receipts and turns its JSON into the types of the header. Each
 * call passes the authorised request through receiptReply before the general JSON helpers see it,
 * so that receipt refusals become their own exceptions while other failures keep the usual
 * mapping. A reader function then checks the body and throws FormatException when a needed part is
 * missing.
 */
#include "app/messaging/receipts/receipt_api.h"

#include "app/core/app_exceptions.h"
#include "app/crypto/json_fields.h"
#include "app/server/api_failure.h"
#include "app/server/path_segment.h"

namespace kiveta {

namespace {

const QString kReceiptPayload = QStringLiteral("unexpected receipt payload");

// A 404 for an unknown group carries the code not_found; any other 404 means the route is missing.
bool isMissingFeature(const HttpReply &reply)
{
    const auto body = reply.json();
    // A body that is not a JSON object cannot carry the code, so it counts as a missing route; so
    // does an error field that is absent or not text.
    if (!body || !body->is_object())
        return true;
    const auto code = body->find("error");
    return code == body->end() || !code->is_string() || code->get<std::string>() != "not_found";
}

// Lets HTTP failures that are not receipt refusals pass on for the usual mapping.
QCoro::Task<HttpReply> receiptReply(QCoro::Task<HttpReply> request)
{
    std::optional<HttpFailure> failure;
    try {
        HttpReply reply = co_await std::move(request);
        co_return reply;
    } catch (const HttpFailure &error) {
        failure.emplace(error);
    }
    // A failure without a reply has no status to judge and goes on unchanged, as do other statuses
    // such as 403.
    if (failure->reply) {
        const int status = failure->reply->status;
        if (status == 409)
            throw ReceiptSettingChanged();
        if (status == 422)
            throw ReceiptGroupTooLarge();
        // A 404 with the code not_found falls through to the rethrow and keeps the server's own
        // message.
        if (status == 404 && isMissingFeature(*failure->reply))
            throw ReceiptsNotSupported();
    }
    throw *failure;
}

QString receiptsPath(const QString &groupId)
{
    return QStringLiteral("/groups/") + pathSegment(groupId) + QStringLiteral("/receipts");
}

} // namespace

SealedReceipt readSealedReceipt(const nlohmann::json &json)
{
    using namespace json_fields;
    SealedReceipt receipt;
    receipt.deviceId = text(json, "deviceId", kReceiptPayload);
    receipt.sealed = bytes(json, "sealed", kReceiptPayload);
    const auto sentAt = parseIso(text(json, "sentAt", kReceiptPayload));
    if (!sentAt)
        throw FormatException(kReceiptPayload);
    receipt.sentAt = *sentAt;
    // Epoch and revision are optional and become 0 when absent, unlike the three fields above.
    receipt.epoch = integerOrZero(json, "epoch");
    // Anything but the text account, including a missing or unknown mode, reads as false. The type
    // is tested first because text is meant for fields that must be there.
    receipt.accountMode =
        isString(json, "mode") && text(json, "mode", kReceiptPayload) == QStringLiteral("account");
    receipt.revision = integerOrZero(json, "revision");
    return receipt;
}

ReceiptSettings readReceiptSettings(const nlohmann::json &json)
{
    if (!json.is_object())
        throw FormatException(QStringLiteral("unexpected receipt settings"));
    const auto enabled = json.find("enabled");
    // Receipts are on unless the server plainly says false: a missing field or one that is not a
    // boolean leaves them enabled.
    const bool off = enabled != json.end() && enabled->is_boolean() && !enabled->get<bool>();
    return {!off, json_fields::integerOrZero(json, "version")};
}

QCoro::Task<ReceiptSettings> ReceiptApi::getSettings()
{
    HttpRequest request = jsonRequest("GET", QStringLiteral("/receipts/settings"));
    std::function<ReceiptSettings(const nlohmann::json &)> reader = readReceiptSettings;
    // The request is wrapped before requestJson awaits it; wrapped any later, a 409 or 422 would
    // already have gone through the general mapping.
    co_return co_await requestJson<ReceiptSettings>(
        receiptReply(m_client->sendAuthorised(std::move(request))), std::move(reader));
}

QCoro::Task<QList<SealedReceipt>> ReceiptApi::list(QString groupId)
{
    HttpRequest request = jsonRequest("GET", receiptsPath(groupId));
    std::function<SealedReceipt(const nlohmann::json &)> reader = readSealedReceipt;
    co_return co_await requestList<SealedReceipt>(
        receiptReply(m_client->sendAuthorised(std::move(request))), std::move(reader));
}

// A refusal to accept the receipt is an ordinary result with accepted false, not an exception. The
// caller learns the revision from the result in both cases.
QCoro::Task<ReceiptPutResult> ReceiptApi::put(QString groupId, bool accountMode, qint64 epoch,
                                              QByteArray sealed, qint64 revision, qint64 version)
{
    nlohmann::ordered_json body;
    body["epoch"] = epoch;
    body["mode"] = accountMode ? "account" : "epoch";
    body["sealed"] = sealed.toBase64().toStdString();
    body["revision"] = revision;
    body["version"] = version;
    HttpRequest request = jsonRequest("PUT", receiptsPath(groupId), std::move(body));
    std::function<ReceiptPutResult(const nlohmann::json &)> reader =
        [revision](const nlohmann::json &json) {
            if (!json.is_object())
                throw FormatException(QStringLiteral("unexpected receipt reply"));
            // The reply may omit the revision, and then the one just sent stands: sending 8 and
            // getting only accepted true gives 8, while a reply with revision 11 gives 11.
            const auto sent = json_fields::optionalInteger(json, "revision");
            return ReceiptPutResult{json_fields::isTrue(json, "accepted"), sent.value_or(revision)};
        };
    co_return co_await requestJson<ReceiptPutResult>(
        receiptReply(m_client->sendAuthorised(std::move(request))), std::move(reader));
}

} // namespace kiveta
