#pragma once
// The home screen's two archive notices, each running at most once at a time: the notice that
// the archive keeps a copy on the server, with the choice to turn it off, and the password
// prompt that gives this computer the archive's key. The session start says which is due; each
// flow waits for the session and acts only while the home screen is shown. A notice closed
// without a choice comes again the next time the flow runs; the prompt counts as asked however
// it ends.

#include "app/core/app_enums.h"
#include "app/session/session_bundle.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kiveta {

class SessionStatus;

// What the screen shows for the flows; a flow whose dialog is not given stops before it and
// stays due.
struct ArchiveNoticeUi
{
    // None when the notice was closed without a choice.
    std::function<QCoro::Task<std::optional<ArchiveNoticeChoice>>()> askNotice{};
    std::function<QCoro::Task<PasswordConfirmResult>(QString email)> askPassword{};
    // Tells that a short password locks the archive and offers to change it.
    std::function<QCoro::Task<void>(QString email)> shortPasswordNotice{};
    std::function<void(const QString &text)> showSnack{};
};

struct ArchiveNoticesSetup
{
    // Fails while the device is not ready.
    std::function<QCoro::Task<SessionBundlePtr>()> sessionBundle{};
    // Its archive offer and password prompt are the flows' due marks.
    std::shared_ptr<SessionStatus> status{};
    std::function<bool()> shown{};
    // The account's e-mail once its profile has loaded; none when it is not known.
    std::function<QCoro::Task<std::optional<QString>>()> email{};
    // The chats of the home state's list, or of the session's when none is listed yet.
    std::function<QStringList(const SessionBundle &)> chatIds{};
    std::function<void()> repaint{};
    // Starts work of the session that its end waits for.
    std::function<void(std::function<QCoro::Task<void>()>)> spawnWork{};
};

class ArchiveNotices
{
public:
    static inline const QString kTurnedOff = QStringLiteral("Архив выключен, сохранённое удалено");
    static inline const QString kTurnOffFailed = QStringLiteral("Не вышло выключить архив: ");
    static inline const QString kSaving = QStringLiteral("Готово, сообщения сохраняются");
    static inline const QString kCatchUpStep =
        QStringLiteral("догон архива после подтверждения пароля");

    explicit ArchiveNotices(ArchiveNoticesSetup setup);

    void setUi(ArchiveNoticeUi ui);
    QCoro::Task<void> turnArchiveOffFromNotice();
    QCoro::Task<void> afterArchivePasswordConfirmed();

private:
    struct State;
    static QCoro::Task<void> noticeFlow(std::shared_ptr<State> state);
    static QCoro::Task<void> promptFlow(std::shared_ptr<State> state);

    // Shared with the flows in flight, which may outlive the holder.
    std::shared_ptr<State> m_state;
};

} // namespace kiveta
