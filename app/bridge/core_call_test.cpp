/*
 * Checks the decoding of handwritten replies, the order of the error enumerations and the path a
 * reply takes from a foreign thread back to the waiting task. The decoding tests need no native
 * call: they pass bytes to decodeReply and inspect the value or the exception. The port tests post
 * through ReplyPorts as the library would, and use an event loop to bring the reply to the UI
 * thread.
 */
#include "app/bridge/core_call.h"
#include "app/testing/run_task.h"

#include "kiveta_core.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>

using namespace kiveta;
using core_interface::ErrorKind;

namespace {

// Spaces in the literals only set the action byte apart from the fields that follow it.
QByteArray fromHex(const char *hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// Decodes a reply that is expected to fail and returns the exception. A null result means the
// decoding succeeded, which rethrown then reports.
template<typename Result>
std::exception_ptr failureOf(const QByteArray &reply, ErrorKind kind)
{
    try {
        decodeReply<Result>(reply, kind, "test.function");
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Returns the failure as the expected type and throws logic_error for a missing or different one,
// which fails the running test. Calls that ignore the result therefore still check the type.
template<typename Error>
Error rethrown(std::exception_ptr failure)
{
    if (!failure)
        throw std::logic_error("the reply did not fail");
    try {
        std::rethrow_exception(failure);
    } catch (const Error &error) {
        return error;
    } catch (...) {
        // Any other type fails the test below.
    }
    throw std::logic_error("another failure type");
}

// Opens a port, posts the reply to it from a thread of its own as the library does, and
// returns the bytes with the thread the awaiting task resumed on.
QCoro::Task<std::pair<QByteArray, QThread *>> postedFromAnotherThread(QByteArray reply)
{
    ReplyPort port = ReplyPorts::instance().open();
    const std::int64_t number = port.number();
    std::thread poster([number, reply] {
        KvcReply message{reinterpret_cast<const std::uint8_t *>(reply.constData()), reply.size()};
        ReplyPorts::post(number, &message);
    });
    // Joining here makes sure the reply was posted before the task starts to wait, so the port has
    // to cope with a reply that comes before its reader.
    poster.join();
    QByteArray received = co_await port;
    // The current thread is read after the co_await, so it is the one the task resumed on and not
    // the one that posted.
    std::pair<QByteArray, QThread *> result{std::move(received), QThread::currentThread()};
    co_return result;
}

} // namespace

TEST(CoreCallTest, DecodesEachReplyAction)
{
    // After the success byte come eight bytes in little-endian order, so 05 followed by zeros is
    // 5.
    EXPECT_EQ(decodeReply<std::uint64_t>(fromHex("00 0500000000000000"), ErrorKind::CoreError, "f"),
              5u);
    // The second zero is the optional's presence byte and says that no value follows.
    EXPECT_EQ(decodeReply<std::optional<CommitResult>>(fromHex("00 00"), ErrorKind::None, "f"),
              std::nullopt);
    // Four zero bytes are an int32 count of 0, which decodes to an empty list and not to a
    // failure.
    EXPECT_EQ(decodeReply<QStringList>(fromHex("00 00000000"), ErrorKind::None, "f"),
              QStringList());
    EXPECT_TRUE(decodeReply<bool>(fromHex("00 01 ffff"), ErrorKind::None, "f"))
        << "bytes after the payload are ignored";

    // The length 0f is 15, the number of bytes in the text, and the index 1 after the text selects
    // groupNotFound.
    const QByteArray notFound = fromHex("01 0f000000") + "group not found" + fromHex("01000000");
    const auto core = rethrown<CoreError>(failureOf<void>(notFound, ErrorKind::CoreError));
    EXPECT_EQ(core.message, QStringLiteral("group not found"));
    EXPECT_EQ(core.reason, CoreErrorReason::groupNotFound);
    // A reason past the members is refused, as is a CoreError without its reason.
    rethrown<CoreWireError>(failureOf<void>(fromHex("01 00000000 12000000"), ErrorKind::CoreError));
    // The empty text uses up the reply, so reading the reason runs past the end.
    rethrown<CoreWireError>(failureOf<void>(fromHex("01 00000000"), ErrorKind::CoreError));

    const auto member = rethrown<CoreEnumError<ArchiveError>>(
        failureOf<QByteArray>(fromHex("01 01000000"), ErrorKind::ArchiveError));
    EXPECT_EQ(member.member, ArchiveError::badEntry);
    EXPECT_EQ(member.text(), QStringLiteral("ArchiveError.badEntry"));
    EXPECT_EQ(rethrown<CoreEnumError<PasswordKeyError>>(
                  failureOf<QByteArray>(fromHex("01 02000000"), ErrorKind::PasswordKeyError))
                  .member,
              PasswordKeyError::badEnvelope);
    EXPECT_EQ(rethrown<CoreEnumError<LocalRecordError>>(
                  failureOf<QByteArray>(fromHex("01 00000000"), ErrorKind::LocalRecordError))
                  .member,
              LocalRecordError::badKey);
    // Index 1 is badEntry for ArchiveError but already lies outside IdentityError, so the same
    // bytes are refused under this kind.
    rethrown<CoreWireError>(
        failureOf<QByteArray>(fromHex("01 01000000"), ErrorKind::IdentityError));

    // An error reply for a function without an error kind quotes the reply, capped at 64 bytes.
    const QByteArray longReply = QByteArray(1, '\x01') + QByteArray(99, '\xab');
    const auto bridge = rethrown<CoreBridgeError>(failureOf<bool>(longReply, ErrorKind::None));
    EXPECT_TRUE(bridge.message.contains(QString::fromLatin1(longReply.first(64).toHex(' '))));
    EXPECT_FALSE(bridge.message.contains(QString::fromLatin1(longReply.first(65).toHex(' '))));

    // A closed stream is thrown as its own type even though the function has an error kind.
    rethrown<CoreStreamClosed>(failureOf<void>(fromHex("02"), ErrorKind::CoreError));
    // A panic carries a text with its length, here 5 for the five bytes, and is decoded even for a
    // function without an error kind.
    const QByteArray panic = fromHex("03 05000000") + "boom!";
    EXPECT_EQ(rethrown<CorePanic>(failureOf<bool>(panic, ErrorKind::None)).message,
              QStringLiteral("boom!"));
    EXPECT_TRUE(rethrown<CoreBridgeError>(failureOf<void>(fromHex("07"), ErrorKind::CoreError))
                    .message.contains(QStringLiteral("action 7")));
    // An empty reply lacks even the action byte, so the first read fails.
    rethrown<CoreWireError>(failureOf<void>(QByteArray(), ErrorKind::CoreError));
}

TEST(CoreCallTest, ErrorEnumerationsFollowTheInterfaceOrder)
{
    // The first argument serves only to name the enumeration type. A wrong count leaves the lambda
    // before the loop dereferences a missing member, while the calls for the other enumerations
    // still run.
    const auto same = [](auto first, std::int32_t count, const char *const *texts) {
        using E = decltype(first);
        ASSERT_EQ(enumCount<E>(), std::size_t(count));
        for (std::int32_t i = 0; i < count; ++i)
            EXPECT_EQ(enumText(*enumFromIndex<E>(i)), QString::fromLatin1(texts[i]));
    };
    same(CoreErrorReason(), core_interface::kCoreErrorReasonCount,
         core_interface::kCoreErrorReasonTexts);
    same(ArchiveError(), core_interface::kArchiveErrorCount, core_interface::kArchiveErrorTexts);
    same(IdentityError(), core_interface::kIdentityErrorCount, core_interface::kIdentityErrorTexts);
    same(LocalRecordError(), core_interface::kLocalRecordErrorCount,
         core_interface::kLocalRecordErrorTexts);
    same(PasswordKeyError(), core_interface::kPasswordKeyErrorCount,
         core_interface::kPasswordKeyErrorTexts);
}

TEST(CoreCallTest, RepliesPostedFromLibraryThreadsResumeTheCallOnTheUiThread)
{
    // One reply for each action. They are not decoded here: the bytes must only come back
    // unchanged, failures included.
    const std::vector<QByteArray> replies = {fromHex("00 01"), fromHex("01 00000000"),
                                             fromHex("02"), fromHex("03 00000000")};
    for (const QByteArray &reply : replies) {
        const auto [received, thread] = kiveta::testing::runTask(postedFromAnotherThread(reply));
        EXPECT_EQ(received, reply);
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
    }

    // A port takes one reply; a second one, or one for a port never opened, is refused.
    ReplyPort port = ReplyPorts::instance().open();
    const QByteArray reply = fromHex("00");
    // The message only points at the bytes of reply, which stays alive to the end of the test.
    KvcReply message{reinterpret_cast<const std::uint8_t *>(reply.constData()), reply.size()};
    EXPECT_TRUE(ReplyPorts::post(port.number(), &message));
    EXPECT_FALSE(ReplyPorts::post(port.number(), &message));
    EXPECT_FALSE(ReplyPorts::post(port.number() + 1000, &message));
    // No task awaits this port, so the test runs the event loop until the accepted reply has
    // arrived.
    EXPECT_TRUE(kiveta::testing::waitUntil([&] { return port.await_ready(); }));
}
