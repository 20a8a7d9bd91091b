/*
 * Runs the lookups and the direct chat request behind the screen and announces progress through
 * changed(). start() and search() both lead to lookUp(), whose found person startDirectChat() then
 * acts on. The busy flag lets one request run at a time, and a lifetime mark taken before each
 * wait guards the members after it.
 */
#include "app/ui/people/find_person_screen_state.h"

#include "app/chats/users_api.h"
#include "app/core/app_exceptions.h"
#include "app/core/display_name.h"
#include "app/server/account_auth.h"

namespace kiveta {

FindPersonScreenState::FindPersonScreenState(FindPersonSetup setup, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
{}

FindPersonScreenState::~FindPersonScreenState() = default;

QString FindPersonScreenState::title() const
{
    return picking() ? QStringLiteral("Добавить участника") : QStringLiteral("Найти собеседника");
}

QString FindPersonScreenState::actionLabel() const
{
    return picking() ? QStringLiteral("Добавить") : QStringLiteral("Написать");
}

void FindPersonScreenState::setNick(QString nick)
{
    if (nick == m_nick)
        return;
    m_nick = std::move(nick);
    emit changed();
}

bool FindPersonScreenState::foundSelf() const
{
    return m_found && m_found->id == m_setup.ownUserId;
}

void FindPersonScreenState::dispose()
{
    m_life.dispose();
}

QCoro::Task<void> FindPersonScreenState::start()
{
    if (!m_setup.userId)
        co_return;
    co_await lookUp(true, *m_setup.userId);
}

QCoro::Task<void> FindPersonScreenState::search()
{
    const QString name = normalizeUsername(m_nick);
    if (name.isEmpty())
        co_return;
    co_await lookUp(false, name);
}

QCoro::Task<void> FindPersonScreenState::lookUp(bool byId, QString key)
{
    // A second press during a request is dropped, not queued.
    if (m_busy || !m_life.mounted())
        co_return;
    const ScreenLifetime::Mark shown = m_life.mark();
    m_busy = true;
    m_errorText.reset();
    m_found.reset();
    emit changed();
    UsersApi &users = *m_setup.users;
    std::exception_ptr passedOn;
    try {
        std::optional<UserRecord> person;
        if (byId)
            person = co_await users.userById(key);
        else
            person = co_await users.userByName(key);
        // An empty answer is no failure: with no person and no error, nobodyFound() becomes true
        // once the lookup is marked as finished.
        if (shown)
            m_found = std::move(person);
    } catch (const ApiException &refused) {
        if (shown)
            m_errorText = refused.message;
    } catch (...) {
        // Passed on to the diagnostics, and shown: left blank, it would read as nobody found.
        passedOn = std::current_exception();
        if (shown)
            m_errorText = failureText(passedOn);
    }
    if (shown) {
        m_busy = false;
        m_searched = true;
        emit changed();
    }
    // Rethrown last, so the busy flag is already cleared and the text shown. This happens even
    // when the screen has gone; a refusal by the server is not passed on.
    if (passedOn)
        std::rethrow_exception(passedOn);
}

QCoro::Task<void> FindPersonScreenState::startDirectChat()
{
    if (!m_found || foundSelf() || m_busy || !m_life.mounted())
        co_return;
    // A copy, so the id and name used around the wait do not depend on m_found.
    const UserRecord person = *m_found;
    if (picking()) {
        emit personPicked(person);
        co_return;
    }
    const ScreenLifetime::Mark shown = m_life.mark();
    // Held while the chat is made; a session that ended meanwhile took its engine with it.
    const std::shared_ptr<GroupEngine> engine = m_setup.engine.lock();
    m_busy = true;
    m_errorText.reset();
    emit changed();
    std::optional<DirectChatResult> result;
    std::optional<QString> error;
    try {
        // Thrown inside the try block so that a missing engine takes the same path as a refused
        // request: busy is cleared and the reason shown.
        if (!engine)
            throw ApiException(kNotReady);
        result = co_await engine->createDirectChat(person.id);
    } catch (const ApiException &refused) {
        error = refused.message;
    } catch (...) {
        error = failureText(std::current_exception());
    }
    // The chat may exist by now, but a screen that has gone gives neither notice nor signal.
    if (!shown)
        co_return;
    m_busy = false;
    m_errorText = error;
    emit changed();
    if (!result)
        co_return;
    QString notice = QStringLiteral("Чат с ") + displayName(person.displayName) +
                     (result->created ? QStringLiteral(" создан") : QStringLiteral(" уже был"));
    if (result->lastResortUsed)
        notice += QStringLiteral(". Прекеи собеседника кончились — защита этого приглашения слабее");
    // The notice comes before chatStarted, because that signal closes the screen.
    if (m_setup.showSnack)
        m_setup.showSnack(notice);
    emit chatStarted(result->group);
}

} // namespace kiveta
