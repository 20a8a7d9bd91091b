#pragma once
// The JSON form of a message payload and of each of its kinds. Writers give the keys in wire
// order; readers are tolerant where a damaged kind can simply be left out, and throw
// FormatException (or a JSON type error) where the whole body must be read as empty.

#include "app/model/message_payload.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace kiveta {

using PayloadJson = nlohmann::ordered_json;

PayloadJson payloadToJson(const MessagePayload &payload);
// Throws for anything but an object, and for a wrong type where one is required.
MessagePayload payloadFromJson(const PayloadJson &object);

PayloadJson attachmentToJson(const AttachmentRecord &file);
PayloadJson reactionToJson(const ReactionPayload &reaction);
PayloadJson editToJson(const EditPayload &edit);
PayloadJson linkToJson(const LinkPreview &link);
PayloadJson placeToJson(const PlacePayload &place);
PayloadJson trackToJson(const TrackPayload &track);
PayloadJson topicHintToJson(const TopicHint &hint);
PayloadJson topicOpToJson(const TopicOp &op);
PayloadJson snapshotEntryToJson(const TopicSnapshotEntry &entry);
PayloadJson pinToJson(const PinPayload &pin);

// Each kind reader but the attachment's gives none when the value is not an object or the kind
// is refused on its own (bad coordinates, an invalid track, an unknown topic action, a pin below
// seq 1).
AttachmentRecord attachmentFromJson(const PayloadJson &object);
std::optional<ReactionPayload> reactionFromJson(const PayloadJson &value);
std::optional<EditPayload> editFromJson(const PayloadJson &value);
std::optional<LinkPreview> linkFromJson(const PayloadJson &value);
std::optional<PlacePayload> placeFromJson(const PayloadJson &value);
std::optional<TrackPayload> trackFromJson(const PayloadJson &value);
std::optional<TopicHint> topicHintFromJson(const PayloadJson &value);
std::optional<TopicOp> topicOpFromJson(const PayloadJson &value);
TopicSnapshotEntry snapshotEntryFromJson(const PayloadJson &object);
std::optional<PinPayload> pinFromJson(const PayloadJson &value);

// Keeps the first 64 spans that still cover some of a text of the given length, cut to its
// end, sorted by start and then by length.
QList<FormatSpan> clampFormatSpans(const QList<FormatSpan> &spans, qsizetype textLength);
// Finite, latitude within ±90 and longitude within ±180.
bool validCoordinates(double lat, double lon);
// Trimmed and at most 120 UTF-16 code units, never ending inside a surrogate pair.
QString clipPlaceLabel(const QString &label);

} // namespace kiveta
