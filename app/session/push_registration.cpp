/*
 * Keeps the backend's record of the push token in step with the session. PushTokensApi makes the
 * two requests and PushRegistration decides when they go: registration starts the watch and sends
 * the current token, the watch sends refreshed ones, and sign-out ends the watch before deleting.
 * The connection handle is the state they share.
 */
#include "app/session/push_registration.h"

#include "app/core/crash_log.h"
#include "app/core/guarded_task.h"
#include "app/server/api_failure.h"
#include "app/server/path_segment.h"

namespace kiveta {

namespace {

QCoro::Task<void> registerDropping(PushTokensApi api, QString token)
{
    try {
        co_await api.registerToken(std::move(token));
    } catch (const std::exception &) {
        // A refreshed token that did not register is sent again at the next session start.
    }
}

} // namespace

QCoro::Task<std::optional<QString>> DesktopPushProvider::currentToken()
{
    co_return std::nullopt;
}

QCoro::Task<void> PushTokensApi::registerToken(QString token) const
{
    nlohmann::ordered_json body = {{"platform", "android"}, {"token", token.toStdString()}};
    HttpRequest request = jsonRequest("POST", QStringLiteral("/push/tokens"), std::move(body));
    co_await requestIgnoringBody(m_client->sendAuthorised(std::move(request)));
}

QCoro::Task<void> PushTokensApi::deleteToken(QString token) const
{
    HttpRequest request =
        jsonRequest("DELETE", QStringLiteral("/push/tokens/") + pathSegment(token));
    co_await requestIgnoringBody(m_client->sendAuthorised(std::move(request)));
}

void PushRegistration::watchTokens()
{
    // The handle doubles as the flag: without this check a second registration would subscribe
    // again and send each refreshed token twice.
    if (m_tokenWatch)
        return;
    // The slot captures this copy and not the object itself, so a request it has started does not
    // depend on the registration still existing.
    PushTokensApi api = m_api;
    m_tokenWatch = QObject::connect(
        m_provider, &PushProvider::tokenRefreshed, m_provider, [api](const QString &token) {
            spawnGuarded(registerDropping(api, token), CrashSource::push);
        });
}

QCoro::Task<void> PushRegistration::registerToken()
{
    // Watching starts before the token is asked for, so one refreshed during that await is not
    // missed.
    watchTokens();
    const PushTokensApi api = m_api;
    const std::optional<QString> token = co_await m_provider->currentToken();
    if (token)
        co_await api.registerToken(*token);
}

// May be called with no watch running, as the destructor does after a sign-out. The emptied handle
// lets a later watchTokens() subscribe again.
void PushRegistration::stopTokenWatch()
{
    if (m_tokenWatch)
        QObject::disconnect(m_tokenWatch);
    m_tokenWatch = {};
}

QCoro::Task<void> PushRegistration::unregisterPush()
{
    // The watch ends first; otherwise a token refreshed during the deletion could be registered
    // again behind the sign-out.
    stopTokenWatch();
    PushTokensApi api = m_api;
    std::optional<QString> token;
    // Covers both awaits, so neither a failing provider nor a refused request can hold up the
    // sign-out.
    try {
        token = co_await m_provider->currentToken();
        if (token)
            co_await api.deleteToken(*token);
    } catch (const std::exception &error) {
        // Best effort: the server drops tokens it can no longer deliver to.
        CrashLog().reportError(QStringLiteral("push-токен не удалён: ") +
                                   clipErrorText(QString::fromUtf8(error.what())),
                               CrashSource::push);
    }
}

} // namespace kiveta
