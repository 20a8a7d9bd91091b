/*
 * Sorts the exception from a failed post into an action that OutboxSender::post carries out. The
 * exception is rethrown and caught by type, and each handler changes only the fields that differ
 * from the defaults, transient and waiting. Nothing is stored or sent here, so the result depends
 * only on the failure and the entry.
 */
#include "app/messaging/sync/post_failure_action.h"

#include "app/core/app_exceptions.h"
#include "app/server/api_failure.h"

#include <QDateTime>

namespace kiveta {

namespace {

Micros microsOf(const QDateTime &at, Micros fallback)
{
    if (!at.isValid())
        return fallback;
    return fromMillis(at.toMSecsSinceEpoch());
}

// 404 is tested first because it also falls in the 4xx range below. A 503 matches neither branch,
// so the action stays transient and the outcome waiting.
void refuse(PostFailureAction &action, int status)
{
    action.reason = QStringLiteral("отказ %1").arg(status);
    if (status == 404) {
        action.kind = PostFailureAction::Kind::gone;
        action.outcome = DeliveryState::refused;
    } else if (status >= 400 && status < 500 && !isTransientStatus(status)) {
        action.kind = PostFailureAction::Kind::permanent;
        action.outcome = DeliveryState::refused;
    }
}

} // namespace

PostFailureAction postFailureAction(const std::exception_ptr &failure, const OutboxEntry &entry)
{
    using Kind = PostFailureAction::Kind;
    PostFailureAction action;
    action.acceptedAt = entry.created;
    try {
        // The pointer must not be null: rethrowing a null exception_ptr is undefined behaviour.
        std::rethrow_exception(failure);
    } catch (const MessageAlreadyAccepted &accepted) {
        // OutboxSender::post dereferences acceptedSeq for markSent, so that kind is set only with
        // a seq. Without one the action stays transient and counts as a refusal.
        if (accepted.seq) {
            action.kind = Kind::markSent;
            action.acceptedSeq = accepted.seq;
            action.acceptedAt = microsOf(accepted.receivedAt, entry.created);
            action.outcome = DeliveryState::done;
        } else {
            action.reason = QStringLiteral("сервер уже принимал это сообщение, номера не назвал");
        }
    } catch (const MessageGenerationTaken &) {
        action.kind = Kind::permanent;
        action.outcome = DeliveryState::taken;
        action.reason = QStringLiteral("пара (эпоха %1, generation %2) занята другим сообщением")
                            .arg(entry.epoch)
                            .arg(entry.generation);
    } catch (const MessageEpochAhead &ahead) {
        // For an entry at epoch 5, a server at 7 gives behind with serverEpoch 7, while a server
        // at 5 or 3 makes the refusal permanent.
        if (ahead.epoch > entry.epoch) {
            action.kind = Kind::behind;
            action.serverEpoch = ahead.epoch;
        } else {
            action.kind = Kind::permanent;
            action.outcome = DeliveryState::refused;
            action.reason =
                QStringLiteral("эпоха %1 впереди серверной %2").arg(entry.epoch).arg(ahead.epoch);
        }
    } catch (const ApiException &error) {
        if (error.status)
            refuse(action, *error.status);
        else
            action.kind = Kind::unreachable;
    }
    return action;
}

} // namespace kiveta
