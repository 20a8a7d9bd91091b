#pragma once
// The byte form of a message payload: one version byte, then UTF-8 JSON. Every device must read
// every body, so reading never fails: what cannot be read gives the empty payload.

#include "app/model/message_payload.h"

#include <QByteArray>
#include <QByteArrayView>

namespace kiveta {

// The largest body the send pipeline posts, version byte included.
constexpr qsizetype kMaxMessageBodyBytes = 48128;

QByteArray encodeMessagePayload(const MessagePayload &payload);
// A body whose first byte is not the version reads as plain UTF-8 text.
MessagePayload decodeMessageBody(QByteArrayView body);
// Drops the link image, then the place image, then attachment previews largest first, until
// the body fits; text, spans and files are never cut, so the result may still be too large.
MessagePayload fitPayloadSize(const MessagePayload &payload);

} // namespace kiveta
