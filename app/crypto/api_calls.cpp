/*
 * Runs a request purely for its success or failure, and assembles request values for the callers.
 */
#include "app/crypto/api_calls.h"

namespace kiveta::api_calls {

QCoro::Task<void> requestIgnoringBody(QCoro::Task<HttpReply> request)
{
    // The mapped error is kept here and thrown only after the handler has ended.
    std::optional<ApiException> failure;
    try {
        co_await std::move(request);
    } catch (const HttpFailure &error) {
        failure.emplace(apiErrorFrom(error));
    }
    if (failure)
        throw *failure;
}

HttpRequest jsonRequest(QByteArray method, QString path, std::optional<nlohmann::ordered_json> body)
{
    HttpRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.body = std::move(body);
    return request;
}

} // namespace kiveta::api_calls
