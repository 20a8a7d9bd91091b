#pragma once
// The find-a-person screen's state: a person looked up by their exact nick (or by a known id,
// once, when the screen opens), and what the found person's button does: a direct chat with
// them, made or reopened, or, in picking mode, the person handed back to the screen that asked.
// The last result stays until the next lookup starts. Nothing changes once the screen is gone.

#include "app/chats/user_record.h"
#include "app/crypto/group_engine.h"
#include "app/ui/widgets/screen_lifetime.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace kiveta {

class UsersApi;

struct FindPersonSetup
{
    // Must outlive the state.
    UsersApi *users = nullptr;
    // The session's engine, not kept alive past its session.
    std::weak_ptr<GroupEngine> engine{};
    QString ownUserId{};
    // Looked up by id when the screen opens (a person named by a link).
    std::optional<QString> userId{};
    // The found person is handed back instead of a direct chat started with them.
    bool picking = false;
    // A notice of four seconds over the window.
    std::function<void(QString text)> showSnack{};
};

class FindPersonScreenState : public QObject
{
    Q_OBJECT
public:
    static inline const QString kNotFound = QStringLiteral("Никто с таким ником не найден");
    static inline const QString kYou = QStringLiteral("Это вы");
    static inline const QString kNotReady = QStringLiteral("Устройство ещё не готово");

    explicit FindPersonScreenState(FindPersonSetup setup, QObject *parent = nullptr);
    ~FindPersonScreenState() override;

    bool picking() const { return m_setup.picking; }
    // "Найти собеседника", or "Добавить участника" when picking.
    QString title() const;
    // "Написать", or "Добавить" when picking.
    QString actionLabel() const;

    const QString &nick() const { return m_nick; }
    void setNick(QString nick);
    bool busy() const { return m_busy; }
    // A lookup has finished at least once.
    bool searched() const { return m_searched; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    const std::optional<UserRecord> &found() const { return m_found; }
    // The found person is the signed-in account itself: it gets no button.
    bool foundSelf() const;
    // Nobody was found by the lookup that finished last.
    bool nobodyFound() const { return m_searched && !m_errorText && !m_found; }

    // The opening lookup by the id the screen was given; nothing without one.
    QCoro::Task<void> start();
    // The nick as typed, blanks and leading "@" aside; nothing when that leaves no name.
    QCoro::Task<void> search();
    // The found person's button.
    QCoro::Task<void> startDirectChat();

    // The screen went: steps under way change and tell nothing more.
    void dispose();

signals:
    void changed();
    // The direct chat was made or reopened; the screen closes with true.
    void chatStarted(const GroupRecord &chat);
    // Picking mode: the screen closes with the person.
    void personPicked(const UserRecord &person);

private:
    QCoro::Task<void> lookUp(bool byId, QString key);

    FindPersonSetup m_setup;
    ScreenLifetime m_life;
    QString m_nick;
    bool m_busy = false;
    bool m_searched = false;
    std::optional<QString> m_errorText;
    std::optional<UserRecord> m_found;
};

} // namespace kiveta
