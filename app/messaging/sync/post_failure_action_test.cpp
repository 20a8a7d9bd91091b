/*
 * Runs postFailureAction over a table of failures, each wrapped as an exception_ptr the way a
 * failed post would carry it, and compares every field of the returned action with the expected
 * row. All rows share one outbox entry, so a difference in the result comes from the failure
 * alone. A failure that is neither a message refusal nor an ApiException gets no action and must
 * come back out as the same exception type.
 */
#include "app/messaging/sync/post_failure_action.h"

#include "app/core/app_exceptions.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace kiveta;
using Kind = PostFailureAction::Kind;

TEST(PostFailureActionTest, EveryFailureOfAPostHasOneAction)
{
    // Epoch 4 is what the MessageEpochAhead rows are measured against: a server at 6 is ahead, so
    // the entry waits as behind, while 3 and 4 are not ahead and end in a permanent refusal.
    OutboxEntry entry;
    entry.epoch = 4;
    entry.generation = 2;
    // Differs from the 5'000 ms of acceptedAt, so a row shows which of the two times was used.
    entry.created = fromMillis(1'000);
    const QDateTime acceptedAt = QDateTime::fromMSecsSinceEpoch(5'000, Qt::UTC);
    struct Case
    {
        const char *name;
        std::exception_ptr failure;
        Kind kind;
        DeliveryState outcome;
        // Only whether a reason text is present, not its wording.
        bool reasoned;
        std::optional<qint64> serverEpoch;
        std::optional<qint64> acceptedSeq;
        // Falls back to the entry's creation time unless the server named both a seq and a time.
        Micros acceptedAt;
    };
    const Case cases[] = {
        {"accepted with its seq", std::make_exception_ptr(MessageAlreadyAccepted(12, acceptedAt)),
         Kind::markSent, DeliveryState::done, false, {}, 12, fromMillis(5'000)},
        {"accepted, time unknown", std::make_exception_ptr(MessageAlreadyAccepted(12, {})),
         Kind::markSent, DeliveryState::done, false, {}, 12, entry.created},
        {"accepted without a seq", std::make_exception_ptr(MessageAlreadyAccepted({}, acceptedAt)),
         Kind::transient, DeliveryState::waiting, true, {}, {}, entry.created},
        {"generation taken", std::make_exception_ptr(MessageGenerationTaken()), Kind::permanent,
         DeliveryState::taken, true, {}, {}, entry.created},
        {"server ahead", std::make_exception_ptr(MessageEpochAhead(6)), Kind::behind,
         DeliveryState::waiting, false, 6, {}, entry.created},
        {"entry ahead", std::make_exception_ptr(MessageEpochAhead(3)), Kind::permanent,
         DeliveryState::refused, true, {}, {}, entry.created},
        {"same epoch named", std::make_exception_ptr(MessageEpochAhead(4)), Kind::permanent,
         DeliveryState::refused, true, {}, {}, entry.created},
        {"group gone", std::make_exception_ptr(ApiException("gone", 404)), Kind::gone,
         DeliveryState::refused, true, {}, {}, entry.created},
        {"bad request", std::make_exception_ptr(ApiException("bad", 400)), Kind::permanent,
         DeliveryState::refused, true, {}, {}, entry.created},
        {"unauthorised", std::make_exception_ptr(ApiException("no", 401)), Kind::transient,
         DeliveryState::waiting, true, {}, {}, entry.created},
        {"conflict", std::make_exception_ptr(ApiException("busy", 409)), Kind::transient,
         DeliveryState::waiting, true, {}, {}, entry.created},
        {"rate limited", std::make_exception_ptr(ApiException("slow", 429)), Kind::transient,
         DeliveryState::waiting, true, {}, {}, entry.created},
        {"server error", std::make_exception_ptr(ApiException("down", 503)), Kind::transient,
         DeliveryState::waiting, true, {}, {}, entry.created},
        {"no answer", std::make_exception_ptr(ApiException("offline")), Kind::unreachable,
         DeliveryState::waiting, false, {}, {}, entry.created},
    };
    for (const Case &c : cases) {
        const PostFailureAction action = postFailureAction(c.failure, entry);
        EXPECT_EQ(action.kind, c.kind) << c.name;
        EXPECT_EQ(action.outcome, c.outcome) << c.name;
        EXPECT_EQ(!action.reason.isEmpty(), c.reasoned) << c.name;
        EXPECT_EQ(action.serverEpoch, c.serverEpoch) << c.name;
        EXPECT_EQ(action.acceptedSeq, c.acceptedSeq) << c.name;
        EXPECT_EQ(action.acceptedAt, c.acceptedAt) << c.name;
    }
    // Stands outside the table because there is no action to compare: an unrelated error must not
    // pass for a delivery result.
    EXPECT_THROW(postFailureAction(std::make_exception_ptr(std::runtime_error("disk")), entry),
                 std::runtime_error);
}
