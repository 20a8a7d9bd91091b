/*
 * Sends requests through one transport and turns a 401 on an authorised request into a repeat, a
 * refresh or the end of the session. sendAuthorised stamps each request with the store's
 * generation, and handleUnauthorized compares the stamp before acting, so a late answer cannot
 * touch a newer session. Failed requests and refreshSessionNow share refreshOnce, so they wait for
 * the same refresh if one is running.
 */
#include "app/server/api_client.h"

#include "app/core/build_info.h"
#include "app/core/shared_result.h"
#include "app/server/api_failure.h"

#include <QTimer>

namespace kiveta {

class SharedSessionRefresh
{
public:
    explicit SharedSessionRefresh(QCoro::Task<Session> task)
        : result(SharedResult<Session>::start(std::move(task)))
    {
    }
    std::shared_ptr<SharedResult<Session>> result;
};

namespace {

QByteArray platformHeader()
{
#if defined(_WIN32)
    return QByteArrayLiteral("windows");
#else
    return QByteArrayLiteral("linux");
#endif
}

QByteArray bearer(const Session &session)
{
    return QByteArrayLiteral("Bearer ") + session.accessToken.toUtf8();
}

} // namespace

ApiClient::ApiClient(SessionStore &sessionStore, QUrl baseUrl, QObject *parent)
    : QObject(parent)
    , m_sessionStore(sessionStore)
    , m_transport(std::move(baseUrl))
{
}

ApiClient::~ApiClient() = default;

// Until versionText is filled, requests go out without these headers. loadStarted keeps the read
// from being queued twice. Both references must be to members of this client, because the timer
// writes through versionText after the call has returned.
void ApiClient::addAppHeaders(HttpRequest &request, std::optional<QByteArray> &versionText,
                              bool &loadStarted)
{
    if (versionText) {
        request.setHeader("X-App-Version", *versionText);
        request.setHeader("X-App-Platform", platformHeader());
        return;
    }
    if (!loadStarted) {
        // The version is read once per client, after its first request has gone out.
        loadStarted = true;
        // With this as the context object, Qt drops the callback if the client is destroyed first.
        QTimer::singleShot(0, this, [&versionText] { versionText = buildText().toUtf8(); });
    }
}

QCoro::Task<HttpReply> ApiClient::sendPlain(HttpRequest request)
{
    addAppHeaders(request, m_plainVersion, m_plainVersionLoading);
    co_return co_await m_transport.send(std::move(request));
}

QCoro::Task<HttpReply> ApiClient::sendAuthorised(HttpRequest request)
{
    addAppHeaders(request, m_authorisedVersion, m_authorisedVersionLoading);
    if (const auto &session = m_sessionStore.current())
        request.setHeader("Authorization", bearer(*session));
    request.authGeneration = m_sessionStore.generation();
    // co_await is not allowed inside a catch handler, so the failure is copied out and dealt with
    // afterwards.
    std::optional<HttpFailure> failure;
    try {
        co_return co_await m_transport.send(request);
    } catch (const HttpFailure &error) {
        failure.emplace(error);
    }
    co_return co_await handleUnauthorized(std::move(*failure));
}

QCoro::Task<HttpReply> ApiClient::handleUnauthorized(HttpFailure failure)
{
    // Passes on whatever is not a first 401 of the current session: no reply, another status, no
    // session, or an older stamp, for example 4 when the store is at 5.
    const auto &current = m_sessionStore.current();
    if (!failure.reply || failure.reply->status != 401 || !current || failure.request.authRetried ||
        failure.request.authGeneration != m_sessionStore.generation())
        throw failure;
    const ApiException first = apiErrorFrom(failure);
    if (isDeviceReplaced(first)) {
        co_await m_sessionStore.evict();
        throw failure;
    }
    const Session session = *current;
    // Another token under the same generation means the session was renewed in the meantime: a
    // request sent with access-1 is repeated with access-2 and no further refresh.
    if (failure.request.header("Authorization") != bearer(session))
        co_return co_await retryWithSession(std::move(failure), session);

    const qint64 generation = m_sessionStore.generation();
    std::optional<Session> refreshed;
    std::exception_ptr refreshError;
    try {
        refreshed.emplace(co_await refreshOnce(session));
    } catch (...) {
        refreshError = std::current_exception();
    }
    if (refreshed)
        co_return co_await retryWithSession(std::move(failure), *refreshed);

    // The handlers only choose, because evict and expire have to be awaited outside them. If the
    // generation has moved, the refusal belongs to an earlier session and must not end the present
    // one. A 500 keeps the session and is logged.
    enum class Then { passOn, evict, expire, log };
    Then then = Then::log;
    try {
        std::rethrow_exception(refreshError);
    } catch (const SessionGone &) {
        then = Then::passOn;
    } catch (const ApiException &refusal) {
        if (m_sessionStore.generation() != generation)
            then = Then::passOn;
        else if (isDeviceReplaced(refusal))
            then = Then::evict;
        else if (refusal.status == 401)
            then = Then::expire;
    } catch (...) {
        // Any other failure of the refresh is logged below.
    }
    switch (then) {
    case Then::passOn: break;
    case Then::evict: co_await m_sessionStore.evict(); break;
    case Then::expire: co_await m_sessionStore.expire(); break;
    case Then::log:
        logUnauthorized(failure.request, QStringLiteral("обновление не удалось"), refreshError);
        break;
    }
    throw failure;
}

// Uses sendPlain, which leaves the Authorization header as set here and does not call
// handleUnauthorized, so a second 401 cannot start another round. The caller gets the failure of
// the repeat, not the first one.
QCoro::Task<HttpReply> ApiClient::retryWithSession(HttpFailure failure, Session session)
{
    HttpRequest again = failure.request;
    again.setHeader("Authorization", bearer(session));
    again.authRetried = true;
    std::optional<HttpFailure> second;
    try {
        co_return co_await sendPlain(std::move(again));
    } catch (const HttpFailure &error) {
        second.emplace(error);
    }
    if (second->reply && second->reply->status == 401) {
        logUnauthorized(failure.request, QStringLiteral("повтор с новым токеном — снова 401"));
        // A device replaced between the two tries ends the session as on a first 401.
        if (isDeviceReplaced(apiErrorFrom(*second)) && m_sessionStore.current())
            co_await m_sessionStore.evict();
    }
    throw *second;
}

QCoro::Task<Session> ApiClient::refreshOnce(Session session)
{
    const qint64 generation = m_sessionStore.generation();
    // Joins a refresh only while it is unfinished and of this generation; a finished one,
    // successful or not, is not handed out again.
    if (!m_inFlight || m_inFlightGeneration != generation || m_inFlight->result->done()) {
        if (!m_refresher)
            throw SessionGone();
        m_inFlight = std::make_shared<SharedSessionRefresh>(m_refresher(std::move(session)));
        m_inFlightGeneration = generation;
    }
    // The local copy keeps this refresh alive during the wait, even if a later call replaces
    // m_inFlight.
    auto shared = m_inFlight;
    co_return co_await shared->result->wait();
}

QCoro::Task<void> ApiClient::refreshSessionNow()
{
    const auto &current = m_sessionStore.current();
    if (!current)
        co_return;
    const qint64 generation = m_sessionStore.generation();
    std::optional<ApiException> refusal;
    try {
        co_await refreshOnce(*current);
        co_return;
    } catch (const ApiException &error) {
        refusal.emplace(error);
    } catch (...) {
        // No answer or no refresher: the session stays as it is until a request needs it.
        co_return;
    }
    // The refusal concerns the session read above, so it must not end one stored during the wait.
    if (m_sessionStore.generation() != generation)
        co_return;
    if (isDeviceReplaced(*refusal))
        co_await m_sessionStore.evict();
    else if (refusal->status == 401)
        co_await m_sessionStore.expire();
}

void ApiClient::logUnauthorized(const HttpRequest &request, const QString &stage,
                                std::exception_ptr error) const
{
    QStringList parts{QStringLiteral("401 на ") + QString::fromLatin1(request.method.toUpper()) +
                          QLatin1Char(' ') + sanitizePath(request.path),
                      stage};
    if (error)
        parts << describeError(error);
    m_diagnostics.reportError(parts.join(QStringLiteral(": ")), CrashSource::token);
}

} // namespace kiveta
