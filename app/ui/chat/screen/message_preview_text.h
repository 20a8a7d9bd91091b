#pragma once
// The one line that stands for a message in the pinned bar, the reply and edit bars and other
// short places: its effective text (the latest edit's) with spoilers masked, or what the message
// is when it has no text.

#include "app/model/format_span.h"
#include "app/model/message.h"

#include <QList>
#include <QString>

namespace kiveta {

QString messagePreviewText(const Message &message, const QString &effectiveText,
                           const QList<FormatSpan> &effectiveFormats);

} // namespace kiveta
