#pragma once
// The texts of the chat list's notices and panels, worked out from the values they report.

#include "app/bridge/core_records.h"
#include "app/core/app_enums.h"

#include <QDateTime>
#include <QString>

#include <exception>
#include <optional>

namespace kiveta {

// "Нет связи. Чаты из памяти компьютера", with ", обновлены вчера в 21:05" when the list's last
// update on this computer is known.
QString offlineStatusText(const std::optional<QDateTime> &updatedAt, const QDateTime &now);
// What became of the message log that did not open cleanly.
QString logOpenReportText(const LogOpenReport &report);
// Empty for none.
QString registrationResetText(RegistrationReset reason);
QString unparsedInvitesText(int count);
// The first failure's text, when there is one, on a line of its own.
QString catchUpFailuresText(int count, const QString &firstFailure);
QString keyUpdateFailuresText(int count);
extern const QString kEmailNoticeText;

// What the error panel of a session start that failed says.
struct ChatListErrorTexts
{
    // No reply from the server at all, as opposed to a refusal or a local failure.
    bool noConnection = false;
    QString title;
    QString explanation;
    bool operator==(const ChatListErrorTexts &) const = default;
};

// fallbackText stands for a failure that left no exception.
ChatListErrorTexts chatListErrorTexts(const std::exception_ptr &failure,
                                      const QString &fallbackText);
// The failures after which this computer's data cannot be opened again: only starting over helps.
bool isStateLost(const std::exception_ptr &failure);

} // namespace kiveta
