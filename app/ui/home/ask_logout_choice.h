#pragma once
// The question sign-out asks first: whether this computer keeps the account's chats, history
// and keys for the next sign-in, or wipes them.

#include "app/core/app_enums.h"

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace kiveta {

// None when the dialog is dismissed.
QCoro::Task<std::optional<LogoutChoice>> askLogoutChoice(QWidget *context);

} // namespace kiveta
