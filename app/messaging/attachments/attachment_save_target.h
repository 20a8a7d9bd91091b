#pragma once
// Where a saved copy of an attachment goes: the suggested file name and the user's Pictures
// folder that the save dialog starts in.

#include "app/model/payload_kinds.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace kiveta {

// "kiveta-" + storage key + the name's extension in lower case when it is a short plain one
// (".jpg" otherwise). The storage key is the file-name form of attachmentFileKey.
QString savedFileName(const AttachmentRecord &record);

// The Pictures folder as the shell's folder table records it; else "Pictures" in the user's
// profile folder, else the profile folder; else the platform's standard Pictures folder.
// Nothing when none of them exists. The shell is asked without blocking the calling thread.
QCoro::Task<std::optional<QString>> picturesFolder();

} // namespace kiveta
