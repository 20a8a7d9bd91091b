/*
 * Obtains storage URLs from the backend through the authorised client and hands them to
 * AttachmentTransfer, which moves the ciphertext. An upload takes two calls: requestUploadUrl
 * returns a storage key with a URL, and the caller then passes that URL to uploadToUrl. A download
 * needs only the storage key, as the URL is requested inside. Transfers run through
 * mappedTransfer, so callers see their HTTP failures as ApiException.
 */
#include "app/messaging/attachments/attachments_api.h"

#include "app/server/api_client.h"
#include "app/server/api_failure.h"
#include "app/server/path_segment.h"

#include <QFile>

#include <stdexcept>

namespace kiveta {

namespace {

// Throws a JSON exception if the field is missing or is not a string, so no empty text stands in
// for it.
QString textField(const nlohmann::json &json, const char *name)
{
    return QString::fromStdString(json.at(name).get<std::string>());
}

// Runs a storage transfer with its HTTP failures turned into ApiException.
QCoro::Task<void> mappedTransfer(QCoro::Task<void> transfer)
{
    std::optional<ApiException> failure;
    try {
        co_await std::move(transfer);
    } catch (const HttpFailure &error) {
        failure.emplace(apiErrorFrom(error));
    }
    if (failure)
        throw *failure;
}

} // namespace

AttachmentsApi::AttachmentsApi(ApiClient &authorisedClient, std::optional<QUrl> plainLoopbackOrigin)
    : m_authorisedClient(authorisedClient)
    , m_plainClient(std::move(plainLoopbackOrigin))
{}

QCoro::Task<UploadTarget> AttachmentsApi::requestUploadUrl(qint64 sizeBytes)
{
    nlohmann::ordered_json body;
    body["sizeBytes"] = sizeBytes;
    HttpRequest request =
        jsonRequest("POST", QStringLiteral("/attachments/upload-url"), std::move(body));
    std::function<UploadTarget(const nlohmann::json &)> reader = [](const nlohmann::json &json) {
        return UploadTarget{textField(json, "storageKey"), QUrl(textField(json, "url"))};
    };
    co_return co_await requestJson<UploadTarget>(
        m_authorisedClient.sendAuthorised(std::move(request)), std::move(reader));
}

QCoro::Task<void> AttachmentsApi::uploadToUrl(QUrl uploadUrl, QString file)
{
    co_await mappedTransfer(m_plainClient.upload(std::move(uploadUrl), std::move(file)));
}

QCoro::Task<void> AttachmentsApi::uploadToUrl(QUrl uploadUrl, QIODevice &body, qint64 size)
{
    co_await mappedTransfer(m_plainClient.upload(std::move(uploadUrl), body, size));
}

QCoro::Task<QUrl> AttachmentsApi::requestDownloadUrl(QString storageKey)
{
    HttpRequest request =
        jsonRequest("GET", QStringLiteral("/attachments/") + pathSegment(storageKey) +
                               QStringLiteral("/download-url"));
    std::function<QUrl(const nlohmann::json &)> reader = [](const nlohmann::json &json) {
        return QUrl(textField(json, "url"));
    };
    co_return co_await requestJson<QUrl>(m_authorisedClient.sendAuthorised(std::move(request)),
                                         std::move(reader));
}

QCoro::Task<void> AttachmentsApi::downloadToPart(QString storageKey, QString partFile,
                                                 PartProgress progress)
{
    // A new URL is requested for each call, so a later attempt continues the same part file under
    // a fresh signature.
    const QUrl url = co_await requestDownloadUrl(std::move(storageKey));
    co_await mappedTransfer(m_plainClient.download(url, std::move(partFile), std::move(progress)));
}

QCoro::Task<void> AttachmentsApi::downloadToFile(QString storageKey, QString file)
{
    const QString part = file + QStringLiteral(".part");
    // A failure here leaves an existing target file untouched, since it is removed only after the
    // whole part has arrived.
    co_await downloadToPart(std::move(storageKey), part);
    // QFile::rename does not overwrite, so an old file has to go first. The result is ignored
    // because the file may not exist; one that could not be removed makes the rename fail.
    QFile::remove(file);
    if (!QFile::rename(part, file))
        throw std::runtime_error("cannot move the downloaded attachment into place");
}

} // namespace kiveta
