#pragma once
// The shared reply path of the group, device and link calls: HTTP failures become ApiException
// through apiErrorFrom, a body of the wrong shape "Неожиданный формат ответа сервера", a missing
// body "Пустой ответ сервера"; every other failure passes unchanged.

#include "app/core/app_exceptions.h"
#include "app/server/api_failure.h"
#include "app/server/http_client.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace kiveta::api_calls {

enum class BodyState { empty, malformed, present };

inline BodyState bodyOf(const HttpReply &reply, std::optional<nlohmann::json> &body)
{
    if (reply.body.trimmed().isEmpty())
        return BodyState::empty;
    body = reply.json();
    if (!body)
        return BodyState::malformed;
    return body->is_null() ? BodyState::empty : BodyState::present;
}

// Runs the request; with `nullIsEmpty` a missing body is handed to the reader as null instead of
// failing.
template<typename T>
QCoro::Task<T> requestAndDecode(QCoro::Task<HttpReply> request,
                                std::function<T(const nlohmann::json &)> reader,
                                bool nullIsEmpty = false)
{
    std::optional<HttpReply> reply;
    std::optional<ApiException> failure;
    try {
        reply.emplace(co_await std::move(request));
    } catch (const HttpFailure &error) {
        failure.emplace(apiErrorFrom(error));
    }
    if (failure)
        throw *failure;
    std::optional<nlohmann::json> body;
    const BodyState state = bodyOf(*reply, body);
    if (state == BodyState::malformed)
        throw unexpectedFormatError();
    if (state == BodyState::empty && !nullIsEmpty)
        throw emptyReplyError();
    try {
        co_return reader(state == BodyState::empty ? nlohmann::json() : *body);
    } catch (const nlohmann::json::exception &) {
        throw unexpectedFormatError();
    } catch (const FormatException &) {
        throw unexpectedFormatError();
    }
}

// A list of JSON objects, each read by the reader; a missing body is an empty list.
template<typename T>
QCoro::Task<QList<T>> requestList(QCoro::Task<HttpReply> request,
                                  std::function<T(const nlohmann::json &)> reader)
{
    std::function<QList<T>(const nlohmann::json &)> listReader =
        [reader](const nlohmann::json &json) {
            QList<T> items;
            if (json.is_null())
                return items;
            if (!json.is_array())
                throw FormatException(QStringLiteral("expected a list"));
            items.reserve(static_cast<qsizetype>(json.size()));
            for (const auto &element : json) {
                if (!element.is_object())
                    throw FormatException(QStringLiteral("expected an object"));
                items.append(reader(element));
            }
            return items;
        };
    co_return co_await requestAndDecode<QList<T>>(std::move(request), std::move(listReader), true);
}

// A request whose reply body is not needed; only HTTP failures are mapped.
QCoro::Task<void> requestIgnoringBody(QCoro::Task<HttpReply> request);

HttpRequest jsonRequest(QByteArray method, QString path,
                        std::optional<nlohmann::ordered_json> body = std::nullopt);

} // namespace kiveta::api_calls
