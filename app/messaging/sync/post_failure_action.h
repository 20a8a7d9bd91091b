#pragma once
// What a refused or failed post of an outbox entry makes of it, decided from the failure alone.

#include "app/core/app_enums.h"
#include "app/core/local_time.h"
#include "app/model/outbox_entry.h"

#include <QString>

#include <exception>
#include <optional>

namespace kiveta {

struct PostFailureAction
{
    enum class Kind {
        // The server had it already under the given seq.
        markSent,
        // Counted as a refusal; held for the user's retry past the limit.
        transient,
        // Dropped from the outbox.
        permanent,
        // The server is at a later epoch: catch up and post again; nothing is recorded.
        behind,
        // No answer: left as it is for the next flush.
        unreachable,
        // The group is gone: announced, and the entry dropped.
        gone,
    };

    Kind kind = Kind::transient;
    DeliveryState outcome = DeliveryState::waiting;
    // For the diagnostics line of a refusal.
    QString reason{};
    std::optional<qint64> acceptedSeq{};
    Micros acceptedAt{};
    std::optional<qint64> serverEpoch{};

    bool operator==(const PostFailureAction &) const = default;
};

// The failure is what the messages API threw for the entry's post; a failure of any other kind
// than the API's passes on.
PostFailureAction postFailureAction(const std::exception_ptr &failure, const OutboxEntry &entry);

} // namespace kiveta
