// The one-line texts of failed group operations.

#include "app/core/app_exceptions.h"
#include "app/core/crash_log.h"
#include "app/crypto/group_failure_text.h"

#include <gtest/gtest.h>

using namespace kiveta;

TEST(GroupFailureTextTest, KnownPhrasesInOrderThenTheMessagesWords)
{
    struct Case
    {
        const char *message;
        const char *text;
    };
    const Case cases[] = {
        {"MlsClient.decrypt: group not found", "группы нет в состоянии MLS"},
        // Both phrases: the earlier one in the table wins.
        {"AeadError after WrongEpoch", "эпоха сообщения не совпала с нашей"},
        {"UnknownMember: sender leaf 4", "отправитель не в группе"},
        {"Tree HashMismatch at Leaf Seven Eight", "незнакомый отказ: Tree/HashMismatch/Leaf/Seven"},
        {"bad: x", "причина не разобрана"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(
            describeGroupFailure(std::make_exception_ptr(CoreError(QString::fromUtf8(c.message)))),
            QString::fromUtf8(c.text))
            << c.message;
    const auto other =
        std::make_exception_ptr(ApiException(QStringLiteral("Нет связи с сервером")));
    EXPECT_EQ(describeGroupFailure(other), describeError(other));
}
