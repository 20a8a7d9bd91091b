#pragma once
// The kinds a message payload can carry besides its text: attachments, reactions, edits, link
// previews, places, tracks, topic hints and operations, pins.

#include "app/core/app_enums.h"
#include "app/core/local_time.h"
#include "app/model/topic_record.h"
#include "app/model/topic_view_state.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace kiveta {

struct AttachmentRecord
{
    QString storageKey{}; // the server's key of the encrypted file
    QByteArray key{};     // the file's key from the native file encryption
    QString name{};
    QString mime = QStringLiteral("application/octet-stream");
    qint64 size = 0;
    std::optional<QByteArray> preview{}; // a small JPEG

    bool operator==(const AttachmentRecord &) const = default;
};

struct EditPayload
{
    qint64 to = 0; // seq of the edited message
    QString text{};

    bool operator==(const EditPayload &) const = default;
};

struct ReactionPayload
{
    qint64 to = 0; // seq of the message reacted to
    QString emoji{};
    bool off = false; // the reaction is withdrawn

    bool operator==(const ReactionPayload &) const = default;
};

struct LinkPreview
{
    QUrl url{};
    QString site{};
    QString title{};
    QString description{};
    std::optional<QByteArray> image{};

    bool isEmpty() const
    {
        return site.isEmpty() && title.isEmpty() && description.isEmpty() && !image;
    }
    bool operator==(const LinkPreview &) const = default;
};

struct PlacePayload
{
    double lat = 0; // degrees, always valid coordinates
    double lon = 0;
    QString label{};
    std::optional<double> acc{}; // metres; only finite and above 0
    std::optional<QByteArray> image{};

    bool operator==(const PlacePayload &) const = default;
};

struct LatLon
{
    double lat = 0;
    double lon = 0;

    bool operator==(const LatLon &) const = default;
};

// A recorded trip.
struct TrackPayload
{
    QString name{}; // at most 80 code points
    Micros at{};
    double m = 0;                 // metres
    qint64 sec = 0;               // duration in seconds
    qint64 mov = 0;               // moving seconds, 0 to sec
    double up = 0;                // metres climbed, never below 0
    double down = 0;              // metres descended, never below 0
    std::optional<double> vmax{}; // top speed; only above 0
    QList<LatLon> line{};         // at most 80 points
    QList<double> alt{};          // at most 48 altitudes

    bool operator==(const TrackPayload &) const = default;
};

// Title and emoji of the topic a message opens.
struct TopicHint
{
    QString title{};
    std::optional<QString> emoji{}; // never empty

    bool operator==(const TopicHint &) const = default;
};

// One part of a topic snapshot sent as several messages.
struct TopicSnapshotPart
{
    QString set{}; // shared by all parts of one snapshot
    qint64 part = 0;
    qint64 parts = 0;

    bool operator==(const TopicSnapshotPart &) const = default;
};

struct TopicSnapshotEntry
{
    TopicRecord topic{};
    TopicViewState v{};
    QSet<QString> u{};
    TopicViewState o{};

    bool operator==(const TopicSnapshotEntry &) const = default;
};

struct TopicOp
{
    TopicAction action = TopicAction::create;
    QString id{}; // empty for sync and ask
    std::optional<QString> title{};
    std::optional<QString> emoji{}; // an empty emoji removes the topic's emoji
    QList<TopicSnapshotEntry> snapshot{};
    std::optional<TopicSnapshotPart> part{}; // present on every sync

    // create, edit, close, reopen, hide and unhide name a topic; sync and ask do not.
    bool namesTopic() const { return action < TopicAction::sync; }
    bool operator==(const TopicOp &) const = default;
};

// Pins the message with the seq; without one it unpins.
struct PinPayload
{
    std::optional<qint64> seq{};

    bool operator==(const PinPayload &) const = default;
};

} // namespace kiveta
