/*
 * Picks the first text that applies: a notice for a message that was not decrypted, then the
 * masked text, then a word for attachments or for an empty message.
 */
#include "app/ui/chat/screen/message_preview_text.h"

namespace kiveta {

QString messagePreviewText(const Message &message, const QString &effectiveText,
                           const QList<FormatSpan> &effectiveFormats)
{
    if (!message.decrypted)
        return message.own ? QStringLiteral("Текст сообщения не сохранился")
                           : QStringLiteral("Сообщение не удалось расшифровать");
    const QString text = maskSpoilers(effectiveText, effectiveFormats);
    if (!text.isEmpty())
        return text;
    return message.payload.files.isEmpty() ? QStringLiteral("Пустое сообщение")
                                           : QStringLiteral("Вложение");
}

} // namespace kiveta
