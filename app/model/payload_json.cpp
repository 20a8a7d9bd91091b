/*
 * Turns message payloads into ordered JSON and back, with payloadToJson and payloadFromJson
 * calling a writer or reader per kind and joining the results. Keys come out in the order the
 * writers assign them, so moving an assignment changes the output. Readers mostly answer a damaged
 * kind with none and go on, but a list that is not an array, or bad base64 in an attachment or
 * link image, throws and ends the whole read. In payloadFromJson the text and the edit have to be
 * read before the formats, which are cut to the length of one of them.
 */
#include "app/model/payload_json.h"

#include "app/core/app_exceptions.h"
#include "app/model/json_reading.h"

#include <algorithm>
#include <cmath>

namespace kiveta {

namespace {

using Json = PayloadJson;
using namespace json;

constexpr qsizetype kMaxFormatSpans = 64;
constexpr qsizetype kMaxLabelUnits = 120;
// Counted in code points, unlike the label limit above, which counts UTF-16 units: a character
// stored as a surrogate pair takes one of these 80 but two of those 120.
constexpr int kMaxTrackNamePoints = 80;
// Counts single numbers, not points: 160 numbers are 80 pairs of latitude and longitude.
constexpr std::size_t kMaxLineNumbers = 160;
constexpr std::size_t kMaxAltitudes = 48;
// The range of a JavaScript date, which other clients use for the track's time.
constexpr double kMaxTrackMillis = 8.64e15;

std::string utf8(const QString &text)
{
    return text.toStdString();
}

std::string base64(const QByteArray &bytes)
{
    return bytes.toBase64().toStdString();
}

// Standard base64 with its padding; anything else is not base64.
std::optional<QByteArray> fromBase64(const Json &string)
{
    const auto &text = string.get_ref<const std::string &>();
    // Turns away text whose padding was dropped: "QQ" has 2 characters and fails here, while
    // "QQ==" has 4 and goes on to the decoder.
    if (text.size() % 4 != 0)
        return std::nullopt;
    // The wrapper borrows the string's bytes without copying them, so it must not outlive the JSON
    // value. Without the abort flag the decoder would skip illegal characters instead of reporting
    // them.
    auto decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromRawData(text.data(), qsizetype(text.size())),
        QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return std::move(decoded.decoded);
}

// For values that must decode; the key only serves to name the member in the exception.
QByteArray requiredBase64(const Json &string, const char *key)
{
    auto bytes = fromBase64(string);
    if (!bytes)
        throw FormatException(QStringLiteral("\"%1\" is not base64").arg(QLatin1String(key)));
    return *bytes;
}

// Decoded when the member is a string (a bad one throws); other values are ignored.
std::optional<QByteArray> base64WhenString(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return requiredBase64(*value, key);
}

// Halves move away from zero: 7.25 to one place scales to 72.5, rounds to 73 and comes back as
// 7.3.
double rounded(double value, int places)
{
    const double scale = std::pow(10.0, places);
    return std::round(value * scale) / scale;
}

// A whole number is written as a JSON integer where one holds it.
Json whole(double value)
{
    const double number = std::round(value);
    constexpr double kLimit = 9007199254740992.0; // 2^53
    // Below 2^53 the cast to 64 bits is exact, so 12.6 is written as 13 and not 13.0. Larger
    // values, infinities and NaN fail this test and stay doubles, since casting them could be
    // undefined.
    if (std::abs(number) < kLimit)
        return std::int64_t(number);
    return number;
}

// Accepts integers and fractions alike; a number sent as a string counts as absent, and the caller
// decides whether that matters.
std::optional<double> numberOf(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

// An array or absent; another type throws.
const Json *optionalArray(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (value && !value->is_array())
        throw FormatException(QStringLiteral("\"%1\" is not an array").arg(QLatin1String(key)));
    return value;
}

// Folds an empty string into none, so that later code has one way to see that an emoji is missing.
std::optional<QString> nonEmpty(std::optional<QString> text)
{
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

QString firstCodePoints(const QString &text, int count)
{
    qsizetype end = 0;
    for (int points = 0; end < text.size() && points < count; ++points) {
        // A surrogate pair counts as one point but moves the end by two units; a lone surrogate
        // counts as one of each. For a letter, a pair and a letter with a count of 2, the end goes
        // from 0 to 1 to 3.
        const bool pair =
            text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate();
        end += pair ? 2 : 1;
    }
    return text.left(end);
}

// Reads a flat list of alternating latitudes and longitudes, so four numbers give two points. It
// is all or nothing: an odd count, too many numbers or one bad pair empties the line, because
// skipping a point would silently change the route. The track itself is still read.
QList<LatLon> trackLine(const Json &track)
{
    const Json *line = member(track, "line");
    if (!line || !line->is_array() || line->size() % 2 != 0 || line->size() > kMaxLineNumbers)
        return {};
    QList<LatLon> points;
    points.reserve(qsizetype(line->size() / 2));
    for (std::size_t i = 0; i < line->size(); i += 2) {
        const Json &lat = (*line)[i];
        const Json &lon = (*line)[i + 1];
        if (!lat.is_number() || !lon.is_number())
            return {};
        const LatLon point{lat.get<double>(), lon.get<double>()};
        if (std::abs(point.lat) > 90 || std::abs(point.lon) > 180)
            return {};
        points.append(point);
    }
    return points;
}

QList<double> trackAltitudes(const Json &track)
{
    const Json *alt = member(track, "alt");
    // The limit applies to the raw array before other types are skipped, so 49 elements give no
    // altitudes even when one of them is a string.
    if (!alt || !alt->is_array() || alt->size() > kMaxAltitudes)
        return {};
    QList<double> altitudes;
    for (const Json &value : *alt) {
        if (value.is_number())
            altitudes.append(value.get<double>());
    }
    return altitudes;
}

// Parts are numbered from 0: with "parts" 3, "part" may be 0, 1 or 2. topicOpFromJson relies on
// this check having proved that all three members are there with the right types.
bool validPart(const Json &op)
{
    const Json *set = member(op, "set");
    const Json *part = member(op, "part");
    const Json *parts = member(op, "parts");
    // Integers only: a part number written with a fraction is not one.
    if (!set || !set->is_string() || set->get_ref<const std::string &>().empty() || !part ||
        !part->is_number_integer() || !parts || !parts->is_number_integer())
        return false;
    const qint64 index = truncatedInteger(*part);
    const qint64 count = truncatedInteger(*parts);
    return count > 0 && index >= 0 && index < count;
}

template<typename T, typename Write>
Json arrayOf(const QList<T> &items, Write write)
{
    // Starting from an explicit array makes an empty list come out as [] rather than null.
    Json array = Json::array();
    for (const T &item : items)
        array.push_back(write(item));
    return array;
}

} // namespace

// Everything but the preview is written even when empty or zero.
Json attachmentToJson(const AttachmentRecord &file)
{
    Json object;
    object["storageKey"] = utf8(file.storageKey);
    object["key"] = base64(file.key);
    object["name"] = utf8(file.name);
    object["mime"] = utf8(file.mime);
    object["size"] = file.size;
    if (file.preview)
        object["preview"] = base64(*file.preview);
    return object;
}

// The "off" key appears only on a withdrawn reaction; reactionFromJson treats it as optional.
Json reactionToJson(const ReactionPayload &reaction)
{
    Json object;
    object["to"] = reaction.to;
    object["emoji"] = utf8(reaction.emoji);
    if (reaction.off)
        object["off"] = true;
    return object;
}

Json editToJson(const EditPayload &edit)
{
    Json object;
    object["to"] = edit.to;
    object["text"] = utf8(edit.text);
    return object;
}

Json linkToJson(const LinkPreview &link)
{
    Json object;
    // The address goes out percent-encoded, a form that the strict parse in linkFromJson takes
    // back. It is written even when empty, unlike the texts below.
    object["url"] = utf8(link.url.toString(QUrl::FullyEncoded));
    if (!link.site.isEmpty())
        object["site"] = utf8(link.site);
    if (!link.title.isEmpty())
        object["title"] = utf8(link.title);
    if (!link.description.isEmpty())
        object["description"] = utf8(link.description);
    if (link.image)
        object["image"] = base64(*link.image);
    return object;
}

Json placeToJson(const PlacePayload &place)
{
    Json object;
    // Six places are about 0.1 metre of latitude: 50.12345678 becomes 50.123457. A place read back
    // may therefore not compare equal to the one written.
    object["lat"] = rounded(place.lat, 6);
    object["lon"] = rounded(place.lon, 6);
    if (!place.label.isEmpty())
        object["label"] = utf8(place.label);
    if (place.acc)
        object["acc"] = whole(*place.acc);
    if (place.image)
        object["image"] = base64(*place.image);
    return object;
}

Json trackToJson(const TrackPayload &track)
{
    Json object;
    if (!track.name.isEmpty())
        object["name"] = utf8(track.name);
    object["at"] = toMillis(track.at);
    object["m"] = whole(track.m);
    object["sec"] = track.sec;
    object["mov"] = track.mov;
    // A climb or descent of 0 is left out, and trackFromJson fills in 0 for a missing one.
    if (track.up > 0)
        object["up"] = whole(track.up);
    if (track.down > 0)
        object["down"] = whole(track.down);
    if (track.vmax)
        object["vmax"] = rounded(*track.vmax, 1);
    if (!track.line.isEmpty()) {
        // Points are flattened into one list, the layout trackLine reads: two points become four
        // numbers. Five places are about 1 metre of latitude.
        Json line = Json::array();
        for (const LatLon &point : track.line) {
            line.push_back(rounded(point.lat, 5));
            line.push_back(rounded(point.lon, 5));
        }
        object["line"] = std::move(line);
    }
    if (!track.alt.isEmpty())
        object["alt"] = arrayOf(track.alt, whole);
    return object;
}

Json topicHintToJson(const TopicHint &hint)
{
    Json object;
    object["title"] = utf8(hint.title);
    if (hint.emoji)
        object["emoji"] = utf8(*hint.emoji);
    return object;
}

Json snapshotEntryToJson(const TopicSnapshotEntry &entry)
{
    // The view states and names join the keys of the topic record in the same object, so a new
    // record key must not be called "v", "u" or "o".
    Json object = topicRecordToJson(entry.topic);
    if (!entry.v.isEmpty())
        object["v"] = topicViewStateToJson(entry.v);
    if (!entry.u.isEmpty()) {
        // A QSet has no fixed iteration order, so the names are sorted to give equal entries the
        // same JSON.
        QStringList names(entry.u.begin(), entry.u.end());
        names.sort();
        object["u"] = arrayOf(names, utf8);
    }
    if (!entry.o.isEmpty())
        object["o"] = topicViewStateToJson(entry.o);
    return object;
}

Json topicOpToJson(const TopicOp &op)
{
    Json object;
    object["action"] = utf8(memberName(op.action));
    if (op.namesTopic())
        object["id"] = utf8(op.id);
    if (op.title)
        object["title"] = utf8(*op.title);
    if (op.emoji)
        object["emoji"] = utf8(*op.emoji);
    if (!op.snapshot.isEmpty())
        object["snapshot"] = arrayOf(op.snapshot, snapshotEntryToJson);
    // The three part values sit directly in the operation, not in an object of their own;
    // validPart looks for them there.
    if (op.part) {
        object["set"] = utf8(op.part->set);
        object["part"] = op.part->part;
        object["parts"] = op.part->parts;
    }
    return object;
}

Json pinToJson(const PinPayload &pin)
{
    // Made an object at once, because an unpin adds no key that would turn a default null value
    // into one. pinFromJson would read null as no pin at all, and the unpin would be lost.
    Json object = Json::object();
    if (pin.seq)
        object["seq"] = *pin.seq;
    return object;
}

Json payloadToJson(const MessagePayload &payload)
{
    Json object;
    // Written even when empty, unlike the optional members that follow.
    object["text"] = utf8(payload.text);
    if (payload.sticker)
        object["sticker"] = utf8(*payload.sticker);
    if (!payload.files.isEmpty())
        object["files"] = arrayOf(payload.files, attachmentToJson);
    if (payload.reaction)
        object["reaction"] = reactionToJson(*payload.reaction);
    if (payload.replyTo)
        object["replyTo"] = *payload.replyTo;
    if (payload.edit)
        object["edit"] = editToJson(*payload.edit);
    if (!payload.mentions.isEmpty())
        object["mentions"] = arrayOf(payload.mentions, mentionSpanToJson);
    if (!payload.formats.isEmpty())
        object["formats"] = arrayOf(payload.formats, formatSpanToJson);
    if (payload.link)
        object["link"] = linkToJson(*payload.link);
    if (payload.place)
        object["place"] = placeToJson(*payload.place);
    if (payload.track)
        object["track"] = trackToJson(*payload.track);
    // Tests for presence, not for content, so a topic that is set but empty is still written.
    if (payload.topic)
        object["topic"] = utf8(*payload.topic);
    if (payload.topicHint)
        object["topicHint"] = topicHintToJson(*payload.topicHint);
    if (payload.topicOp)
        object["topicOp"] = topicOpToJson(*payload.topicOp);
    if (payload.pin)
        object["pin"] = pinToJson(*payload.pin);
    // Topic operations and pins are marked as service whatever the struct's flag says. Such a
    // payload built with the flag off therefore reads back with it on and does not compare equal
    // to the original.
    if (payload.service || payload.topicOp || payload.pin)
        object["service"] = true;
    return object;
}

// Has no way to answer with none: a failure here throws through payloadFromJson, so one bad
// attachment costs the whole body.
AttachmentRecord attachmentFromJson(const Json &object)
{
    if (!object.is_object())
        throw FormatException(QStringLiteral("an attachment is not an object"));
    AttachmentRecord file;
    file.storageKey = requiredString(object, "storageKey");
    const Json *key = member(object, "key");
    if (!key || !key->is_string())
        throw FormatException(QStringLiteral("\"key\" of an attachment is not a string"));
    file.key = requiredBase64(*key, "key");
    file.name = optionalString(object, "name").value_or(QString());
    // Assigned only when given, so that the record's default type stays in place otherwise.
    if (auto mime = optionalString(object, "mime"))
        file.mime = *mime;
    file.size = optionalInteger(object, "size").value_or(0);
    file.preview = base64WhenString(object, "preview");
    return file;
}

// Gives none only for a value that is not an object. Inside an object the target and the emoji are
// required.
std::optional<ReactionPayload> reactionFromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    return ReactionPayload{requiredInteger(value, "to"), requiredString(value, "emoji"),
                           isTrue(value, "off")};
}

// A missing text reads as an empty one, but the target is required.
std::optional<EditPayload> editFromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    return EditPayload{requiredInteger(value, "to"),
                       optionalString(value, "text").value_or(QString())};
}

std::optional<LinkPreview> linkFromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    LinkPreview link;
    if (auto url = optionalString(value, "url")) {
        link.url = QUrl(*url, QUrl::StrictMode);
        // An address that fails strict parsing is replaced by an empty one, and the preview keeps
        // its texts and image.
        if (!link.url.isValid())
            link.url = QUrl();
    }
    link.site = optionalString(value, "site").value_or(QString());
    link.title = optionalString(value, "title").value_or(QString());
    link.description = optionalString(value, "description").value_or(QString());
    link.image = base64WhenString(value, "image");
    return link;
}

std::optional<PlacePayload> placeFromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto lat = numberOf(value, "lat");
    const auto lon = numberOf(value, "lon");
    // Both coordinates stand or fall together and refuse the place; the optional members below
    // cost only themselves when they are bad.
    if (!lat || !lon || !validCoordinates(*lat, *lon))
        return std::nullopt;
    PlacePayload place{*lat, *lon, {}, {}, {}};
    const auto acc = numberOf(value, "acc");
    if (acc && std::isfinite(*acc) && *acc > 0)
        place.acc = acc;
    if (const Json *label = member(value, "label"); label && label->is_string())
        place.label = clipPlaceLabel(stringOf(*label));
    // Calls fromBase64 directly, so a bad image is just left out. base64WhenString, as used for
    // links, would throw and lose the whole message.
    if (const Json *image = member(value, "image"); image && image->is_string())
        place.image = fromBase64(*image);
    return place;
}

std::optional<TrackPayload> trackFromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto at = numberOf(value, "at");
    const auto m = numberOf(value, "m");
    const auto sec = numberOf(value, "sec");
    // Without a time, a distance and a duration there is no track; a negative distance or duration
    // refuses it too.
    if (!at || !m || !sec || *m < 0 || *sec < 0)
        return std::nullopt;
    const double atMillis = std::trunc(*at);
    // Must come before the cast below, as converting a double that does not fit an integer is
    // undefined. The comparison is negated so that NaN, which fails every comparison, is thrown
    // out as well.
    if (!(std::abs(atMillis) <= kMaxTrackMillis))
        throw FormatException(QStringLiteral("\"at\" of the track is out of range"));

    TrackPayload track;
    track.at = fromMillis(qint64(atMillis));
    track.m = *m;
    track.sec = truncatedInteger(*sec);
    // Clamped into 0 to the duration before conversion: with 600 seconds in all, 750 moving
    // seconds become 600 and -5 become 0. A missing value leaves 0.
    if (const auto mov = numberOf(value, "mov"))
        track.mov = truncatedInteger(std::max(0.0, std::min(*mov, *sec)));
    track.up = std::max(0.0, numberOf(value, "up").value_or(0));
    track.down = std::max(0.0, numberOf(value, "down").value_or(0));
    if (const auto vmax = numberOf(value, "vmax"); vmax && *vmax > 0)
        track.vmax = vmax;
    track.line = trackLine(value);
    track.alt = trackAltitudes(value);
    // Trimming comes before the cut, so leading spaces do not use up the 80 code points.
    if (const Json *name = member(value, "name"); name && name->is_string())
        track.name = firstCodePoints(stringOf(*name).trimmed(), kMaxTrackNamePoints);
    return track;
}

std::optional<TopicHint> topicHintFromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    return TopicHint{optionalString(value, "title").value_or(QString()),
                     nonEmpty(optionalString(value, "emoji"))};
}

// Does not refuse an entry: a missing id or title reads as empty. Elements of "u" that are not
// strings are skipped, and repeated names collapse in the set.
TopicSnapshotEntry snapshotEntryFromJson(const Json &object)
{
    TopicSnapshotEntry entry;
    entry.topic.id = optionalString(object, "id").value_or(QString());
    entry.topic.title = optionalString(object, "title").value_or(QString());
    entry.topic.emoji = nonEmpty(optionalString(object, "emoji"));
    entry.topic.closed = isTrue(object, "closed");
    entry.topic.hidden = isTrue(object, "hidden");
    if (const Json *u = member(object, "u"); u && u->is_array()) {
        for (const Json &name : *u) {
            if (name.is_string())
                entry.u.insert(stringOf(name));
        }
    }
    if (const Json *v = member(object, "v"))
        entry.v = topicViewStateFromJson(*v);
    if (const Json *o = member(object, "o"))
        entry.o = topicViewStateFromJson(*o);
    return entry;
}

std::optional<TopicOp> topicOpFromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto actionName = optionalString(value, "action");
    // A missing or unknown action refuses the operation, since the checks below depend on which
    // action it is.
    const auto action = actionName ? enumFromName<TopicAction>(*actionName) : std::nullopt;
    if (!action)
        return std::nullopt;
    TopicOp op;
    op.action = *action;
    const QString id = optionalString(value, "id").value_or(QString());
    // The id is required for actions that name a topic and dropped for the others, so a sync sent
    // with an id is read with an empty one.
    if (op.namesTopic()) {
        if (id.isEmpty())
            return std::nullopt;
        op.id = id;
    }
    if (op.action == TopicAction::sync) {
        // Has to precede the at() calls, which throw for a missing key, so that a bad part refuses
        // only this operation and not the whole body. On other actions the part members are
        // ignored.
        if (!validPart(value))
            return std::nullopt;
        op.part = TopicSnapshotPart{stringOf(value.at("set")), truncatedInteger(value.at("part")),
                                    truncatedInteger(value.at("parts"))};
    }
    op.title = optionalString(value, "title");
    // Not passed through nonEmpty, because here an empty emoji has a meaning of its own and
    // differs from a missing one.
    op.emoji = optionalString(value, "emoji");
    if (const Json *snapshot = optionalArray(value, "snapshot")) {
        for (const Json &entry : *snapshot) {
            if (entry.is_object())
                op.snapshot.append(snapshotEntryFromJson(entry));
        }
    }
    return op;
}

std::optional<PinPayload> pinFromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    // A missing "seq" unpins, while one that is present but unusable refuses the pin, so damage is
    // not mistaken for an unpin. {} unpins, {"seq": 7} pins 7, and null or 0 gives none.
    const auto it = value.find("seq");
    if (it == value.end())
        return PinPayload{};
    if (!it->is_number())
        return std::nullopt;
    const qint64 seq = truncatedInteger(*it);
    if (seq < 1)
        return std::nullopt;
    return PinPayload{seq};
}

MessagePayload payloadFromJson(const Json &object)
{
    if (!object.is_object())
        throw FormatException(QStringLiteral("the message body is not an object"));
    // Stands in for missing kinds, which the kind readers answer with none. It lives outside the
    // lambda because the lambda returns a reference, which would dangle if the null were created
    // inside.
    const Json null;
    const auto kind = [&](const char *key) -> const Json & {
        const Json *value = member(object, key);
        return value ? *value : null;
    };

    MessagePayload payload;
    payload.text = optionalString(object, "text").value_or(QString());
    payload.sticker = optionalString(object, "sticker");
    payload.topic = optionalString(object, "topic");
    if (const Json *files = optionalArray(object, "files")) {
        for (const Json &file : *files)
            payload.files.append(attachmentFromJson(file));
    }
    payload.replyTo = optionalInteger(object, "replyTo");
    payload.reaction = reactionFromJson(kind("reaction"));
    payload.edit = editFromJson(kind("edit"));
    if (const Json *mentions = optionalArray(object, "mentions")) {
        for (const Json &span : *mentions) {
            // Elements that are not objects are skipped here, whereas an attachment of the wrong
            // type throws.
            if (span.is_object())
                payload.mentions.append(mentionSpanFromJson(span));
        }
    }
    if (const Json *formats = optionalArray(object, "formats")) {
        QList<FormatSpan> spans;
        for (const Json &span : *formats) {
            if (!span.is_object())
                continue;
            if (auto read = formatSpanFromJson(span))
                spans.append(*read);
        }
        // An edit's spans format the edit's new text; the message's own text is empty then.
        const QString &formatted = payload.edit ? payload.edit->text : payload.text;
        // The size is in UTF-16 units, like the span offsets. Measured against the empty text of
        // an edit message, every span would be dropped.
        payload.formats = clampFormatSpans(spans, formatted.size());
    }
    payload.link = linkFromJson(kind("link"));
    payload.place = placeFromJson(kind("place"));
    payload.track = trackFromJson(kind("track"));
    payload.topicHint = topicHintFromJson(kind("topicHint"));
    payload.pin = pinFromJson(kind("pin"));
    payload.topicOp = topicOpFromJson(kind("topicOp"));
    // Taken from the flag alone, not worked out from the kinds. A message whose pin was refused
    // above keeps its flag, so isPlain still says no.
    payload.service = isTrue(object, "service");
    return payload;
}

QList<FormatSpan> clampFormatSpans(const QList<FormatSpan> &spans, qsizetype textLength)
{
    QList<FormatSpan> kept;
    for (const FormatSpan &span : spans) {
        // Counts the spans kept, not those looked at, so skipped ones use up none of the 64. The
        // choice follows the incoming order, before sorting.
        if (kept.size() == kMaxFormatSpans)
            break;
        if (span.len < 1 || span.at < 0 || span.at >= textLength)
            continue;
        // In a text of 10 units, a span at 7 with length 9 is cut to min(9, 3) = 3. The check
        // above leaves at least one unit here, and subtracting avoids a sum of start and length
        // that could overflow.
        kept.append(FormatSpan{span.at, int(std::min<qsizetype>(span.len, textLength - span.at)),
                               span.style});
    }
    // Starts and lengths (4, 2), (0, 5), (0, 3) become (0, 3), (0, 5), (4, 2). The stable sort
    // keeps spans over the same range in their incoming order.
    std::stable_sort(kept.begin(), kept.end(), [](const FormatSpan &a, const FormatSpan &b) {
        return a.at != b.at ? a.at < b.at : a.len < b.len;
    });
    return kept;
}

// The bounds themselves are valid, so the poles and both ends of the longitude range pass.
bool validCoordinates(double lat, double lon)
{
    return std::isfinite(lat) && std::isfinite(lon) && lat >= -90 && lat <= 90 && lon >= -180 &&
           lon <= 180;
}

QString clipPlaceLabel(const QString &label)
{
    const QString trimmed = label.trimmed();
    if (trimmed.size() <= kMaxLabelUnits)
        return trimmed;
    // The text has more than 120 units here, so index 119 exists. If that unit is the first half
    // of a pair, its second half falls outside the cut, and 119 units are kept instead.
    const bool splitsPair = trimmed[kMaxLabelUnits - 1].isHighSurrogate();
    return trimmed.left(splitsPair ? kMaxLabelUnits - 1 : kMaxLabelUnits);
}

} // namespace kiveta
