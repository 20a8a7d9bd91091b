#pragma once
// Turning HTTP failures into ApiException with a text fit for the user, reading reply bodies,
// and running optional calls whose refusal must not stop their caller.

#include "app/core/app_exceptions.h"
#include "app/core/crash_log.h"
#include "app/server/http_client.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace kiveta {

ApiException apiErrorFrom(const HttpFailure &failure);
bool isDeviceReplaced(const ApiException &error);
// A refusal that may pass by itself (an expired token, a timeout, a conflict, a rate limit), so
// what was refused may be tried again.
bool isTransientStatus(int status);
// Ids and numbers in a path become ":id", so a diagnostics line names the route only.
QString sanitizePath(const QString &path);

ApiException emptyReplyError();
// The person has no key package left for a new chat (status 409, code "no_key_packages").
ApiException noKeyPackagesError();
ApiException unexpectedFormatError();

// Runs the request and hands the decoded body to the reader; maps failures as the REST wrappers
// need: HTTP failures via apiErrorFrom, a body of the wrong shape to "Неожиданный формат ответа
// сервера", a missing body to "Пустой ответ сервера" — or, with `nullIsEmpty`, hands the reader
// null instead.
template <typename T>
QCoro::Task<T> requestJson(QCoro::Task<HttpReply> request,
                           std::function<T(const nlohmann::json &)> reader, bool nullIsEmpty = false)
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
    if (!reply->body.trimmed().isEmpty()) {
        body = reply->json();
        if (!body)
            throw unexpectedFormatError();
    }
    const bool empty = !body || body->is_null();
    if (empty && !nullIsEmpty)
        throw emptyReplyError();
    try {
        co_return reader(empty ? nlohmann::json() : *body);
    } catch (const nlohmann::json::exception &) {
        throw unexpectedFormatError();
    } catch (const FormatException &) {
        throw unexpectedFormatError();
    } catch (const std::out_of_range &) {
        throw unexpectedFormatError();
    } catch (const std::invalid_argument &) {
        throw unexpectedFormatError();
    }
}

// A list of JSON objects, each read by the reader; a missing body is an empty list.
template <typename T>
QCoro::Task<QList<T>> requestList(QCoro::Task<HttpReply> request,
                                  std::function<T(const nlohmann::json &)> reader)
{
    std::function<QList<T>(const nlohmann::json &)> listReader = [reader](const nlohmann::json &json) {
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
    co_return co_await requestJson<QList<T>>(std::move(request), std::move(listReader), true);
}

// A request whose reply body is not needed; only HTTP failures are mapped.
QCoro::Task<void> requestIgnoringBody(QCoro::Task<HttpReply> request);

HttpRequest jsonRequest(QByteArray method, QString path,
                        std::optional<nlohmann::ordered_json> body = std::nullopt);

// Returns the result, or none when the server refused (recorded under `optional` with the label)
// or gave no reply (silent). Every other failure passes on.
template <typename T>
QCoro::Task<std::optional<T>> runOptionalCall(QString label, std::function<QCoro::Task<T>()> operation)
{
    std::optional<ApiException> refusal;
    try {
        T value = co_await operation();
        co_return std::optional<T>(std::move(value));
    } catch (const ApiException &error) {
        refusal.emplace(error);
    }
    if (refusal->status) {
        const QString text = refusal->routeUnknown
                                 ? label + QStringLiteral(": сервер не знает такого маршрута")
                                 : label + QStringLiteral(": сервер ответил ") + QString::number(*refusal->status);
        CrashLog().reportError(text, CrashSource::optional);
    }
    co_return std::nullopt;
}

// No answer from the server, or an answer of 500 or more: what was asked may still have
// happened, so nothing made for it is dropped.
bool isServerOrNetworkFailure(std::exception_ptr error);

// What a screen shows for a failed session step, and whether it records it.
std::pair<bool, QString> sessionFailureText(std::exception_ptr error, const QString &fallback);

} // namespace kiveta
