#pragma once
// The notice that the account's messages are kept on the server in the archive: the user keeps
// it, or turns the archive off.

#include "app/core/app_enums.h"

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace kiveta {

// None when the dialog is closed without a choice.
QCoro::Task<std::optional<ArchiveNoticeChoice>> askArchiveNotice(QWidget *context);

} // namespace kiveta
