/*
 * Turns HTTP failures into ApiException values with Russian texts for the user, and sorts those
 * errors for callers. The request wrappers pass a caught HttpFailure to apiErrorFrom and throw
 * what it returns; the predicates then work from the status and code it kept. An error without a
 * status means that no reply came or that its body could not be used, and both sessionFailureText
 * and isServerOrNetworkFailure branch on that.
 */
#include "app/server/api_failure.h"

#include <QRegularExpression>

namespace kiveta {

// Carries no status, like unexpectedFormatError, so isServerOrNetworkFailure answers true for
// both: the server may have acted before its reply proved unusable.
ApiException emptyReplyError()
{
    return ApiException(QStringLiteral("Пустой ответ сервера"));
}

ApiException unexpectedFormatError()
{
    return ApiException(QStringLiteral("Неожиданный формат ответа сервера"));
}

ApiException apiErrorFrom(const HttpFailure &failure)
{
    // The kind matters only when there is no reply. Each branch of the switch returns, so the code
    // below can dereference the reply.
    if (!failure.reply) {
        switch (failure.kind) {
        case HttpFailure::Kind::timeout: return ApiException(QStringLiteral("Сервер не отвечает"));
        case HttpFailure::Kind::connection: return ApiException(QStringLiteral("Нет связи с сервером"));
        case HttpFailure::Kind::cancelled: return ApiException(QStringLiteral("Запрос отменён"));
        default: return ApiException(QStringLiteral("Сбой сети"));
        }
    }
    // Anchored at the start, so a message that merely contains "Cannot GET /x" further in is shown
    // to the user unchanged.
    static const QRegularExpression routePattern(
        QStringLiteral("^Cannot (GET|POST|PUT|PATCH|DELETE|HEAD|OPTIONS) "));
    const int status = failure.reply->status;
    const QString fallback = QStringLiteral("Сервер ответил ошибкой ") + QString::number(status);
    QString message = fallback;
    bool routeUnknown = false;
    std::optional<QString> code;
    const auto body = failure.reply->json();
    if (body && body->is_object()) {
        const auto m = body->find("message");
        if (m != body->end() && m->is_string()) {
            const QString text = QString::fromStdString(m->get<std::string>());
            routeUnknown = routePattern.match(text).hasMatch();
            message = routeUnknown ? QStringLiteral("Эта возможность серверу пока незнакома") : text;
        } else if (m != body->end() && m->is_array() && !m->empty()) {
            // Elements that are not strings are added as JSON text: ["a",{"b":1}] gives a, a line
            // break, then {"b":1}. An empty array never gets here and keeps the fallback text.
            QStringList parts;
            for (const auto &element : *m)
                parts << (element.is_string() ? QString::fromStdString(element.get<std::string>())
                                              : QString::fromStdString(element.dump()));
            message = parts.join(QLatin1Char('\n'));
        }
        // Read independently of the message, so the code is kept even when the text is the
        // fallback.
        const auto e = body->find("error");
        if (e != body->end() && e->is_string())
            code = QString::fromStdString(e->get<std::string>());
    }
    // The server explains this one in English; people read it in Russian.
    if (code == QStringLiteral("no_key_packages"))
        return noKeyPackagesError();
    return ApiException(message, status, code, routeUnknown);
}

ApiException noKeyPackagesError()
{
    return ApiException(QStringLiteral("У собеседника не осталось ключей для нового чата: они "
                                       "появятся, когда его устройство выйдет в сеть"),
                        409, QStringLiteral("no_key_packages"));
}

bool isDeviceReplaced(const ApiException &error)
{
    return error.code == QStringLiteral("device_replaced");
}

// Statuses of 500 and above give false here; isServerOrNetworkFailure is the check that covers
// them.
bool isTransientStatus(int status)
{
    return status == 401 || status == 408 || status == 409 || status == 429;
}

QString sanitizePath(const QString &path)
{
    const QString route = path.section(QLatin1Char('?'), 0, 0);
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    // The leading slash yields an empty first segment, which the join turns back into a slash:
    // "/groups/g1/messages" becomes "/groups/:id/messages". One digit is enough to replace a whole
    // segment.
    QStringList segments = route.split(QLatin1Char('/'));
    for (QString &segment : segments) {
        if (segment.contains(digit))
            segment = QStringLiteral(":id");
    }
    return segments.join(QLatin1Char('/'));
}

// A successful reply is dropped unread, so an empty or malformed body is no error here, unlike in
// requestJson.
QCoro::Task<void> requestIgnoringBody(QCoro::Task<HttpReply> request)
{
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

// The exception pointer must not be null, since it is rethrown to find its type. Errors other than
// ApiException show the caller's fallback and give true.
std::pair<bool, QString> sessionFailureText(std::exception_ptr error, const QString &fallback)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        if (e.status == 401)
            return {true, QStringLiteral("Сервер не признал сеанс. Попробуйте ещё раз")};
        // The flag is true for a server refusal such as 403, and false when there is no status, as
        // after a timeout.
        return {e.status.has_value(), e.message};
    } catch (...) {
        return {true, fallback};
    }
}

bool isServerOrNetworkFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        return !failure.status || *failure.status >= 500;
    } catch (...) {
        return false;
    }
}

} // namespace kiveta
