#pragma once
// The plaintext of one server archive entry: a version byte, then a compact JSON object with
// the message's chat, seq, sender device, own flag, time and payload bytes. Only messages worth
// keeping are written; reading refuses anything that is not exactly this form.

#include "app/model/message.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace kiveta {

// Decrypted, not deleted, and carrying something to show: text, files, a sticker, a reaction,
// an edit, a topic operation, a pin, a place or a track.
bool isArchivable(const Message &message);

QByteArray encodeArchiveEntry(const Message &message);
// None for bytes of another kind (the chat layout among them) and for damaged entries.
std::optional<Message> decodeArchiveEntry(QByteArrayView bytes);

} // namespace kiveta
