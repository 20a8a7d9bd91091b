/*
 * Checks that a well-formed id is appended unchanged and that an empty id, an underscore, a slash,
 * a space or a Cyrillic letter is refused.
 */
#include "app/core/account_preference_key.h"

#include "app/core/account_file_name.h"

#include <gtest/gtest.h>

using namespace kiveta;

TEST(AccountPreferenceKeyTest, TakesServerIdsVerbatimAndRefusesIdsThatReachOtherKeys)
{
    // The id mixes digits, a hyphen and both letter cases, so folding the case would fail here.
    EXPECT_EQ(accountPreferenceKey(QStringLiteral("chat_islands_"), QStringLiteral("3f2a-9B0c")),
              QStringLiteral("chat_islands_3f2a-9B0c"));
    // "v2_<id>" would name the current base of another account under the older prefix.
    for (const QString &id : {QString(), QStringLiteral("v2_3f2a"), QStringLiteral("a/b"),
                              QStringLiteral("a b"), QStringLiteral("ё")})
        EXPECT_THROW(accountPreferenceKey(QStringLiteral("layout_base_"), id), InvalidArgument)
            << id.toStdString();
}
