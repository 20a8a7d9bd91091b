// The one-line texts of failed group operations.

#include "app/core/app_exceptions.h"
#include "app/core/crash_log.h"
#include "app/crypto/group_failure_text.h"

#include <gtest/gtest.h>

using namespace kiveta;

// Each row is wrapped in a CoreError and passed as an exception_ptr, the form in which callers
// hand over a failure.
TEST(GroupFailureTextTest, KnownReasonsThenTheMessagesWords)
{
    struct Case
    {
        const char *message;
        CoreErrorReason reason;
        const char *text;
    };
    // The last three rows have reasons without a fixed text. In the "Tree" row the lowercase "at"
    // is skipped and "Eight" falls to the limit of four words; "bad: x" has no capitalised word,
    // so the closing fallback answers.
    const Case cases[] = {
        {"MlsClient.decrypt: group not found", CoreErrorReason::groupNotFound,
         "группы нет в состоянии MLS"},
        // The reason decides, whatever names the message holds.
        {"AeadError after WrongEpoch", CoreErrorReason::wrongEpoch,
         "эпоха сообщения не совпала с нашей"},
        {"UnknownMember: sender leaf 4", CoreErrorReason::unknownMember, "отправитель не в группе"},
        {"Tree HashMismatch at Leaf Seven Eight", CoreErrorReason::unclassified,
         "незнакомый отказ: Tree/HashMismatch/Leaf/Seven"},
        {"NoMatchingKeyPackage: the welcome is for none of our key packages",
         CoreErrorReason::noMatchingKeyPackage, "незнакомый отказ: NoMatchingKeyPackage"},
        {"bad: x", CoreErrorReason::unclassified, "причина не разобрана"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(describeGroupFailure(
                      std::make_exception_ptr(CoreError(QString::fromUtf8(c.message), c.reason))),
                  QString::fromUtf8(c.text))
            << c.message;
    const auto other =
        std::make_exception_ptr(ApiException(QStringLiteral("Нет связи с сервером")));
    // Compared with describeError itself, so the wording of that function can change without
    // touching this test.
    EXPECT_EQ(describeGroupFailure(other), describeError(other));
}
