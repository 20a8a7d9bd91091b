/*
 * Checks parseUserLink against a table of links, each paired with the id it must return or with
 * none. Most cases change one part of a valid link, so a failing row, printed with its link, shows
 * which part was misjudged.
 */
#include "app/platform/user_link.h"

#include <gtest/gtest.h>

using namespace kiveta;

TEST(UserLinkTest, AcceptsOnlyAPersonsLinkAndKeepsTheIdAsWritten)
{
    const QString id = QStringLiteral("0f8e2a4c-1b3d-4e5f-a6b7-c8d9e0f1a2b3");
    const QString upper = id.toUpper();
    struct Case
    {
        QString link;
        std::optional<QString> userId;
    };
    // The id has 36 characters, so left(35) is one short, and g is not a hexadecimal digit. %30 is
    // an encoded 0, which QUrl decodes even in the fully encoded path, so that link matches. %2F
    // stays encoded there and breaks the pattern.
    const Case cases[] = {
        {QStringLiteral("kiveta://user/") + id, id},
        {QStringLiteral("kiveta://user/") + upper, upper},
        {QStringLiteral("KIVETA://USER/") + id, id},
        {QStringLiteral("kiveta://user/") + id + QStringLiteral("/"), std::nullopt},
        {QStringLiteral("kiveta://user/") + id + QStringLiteral("/more"), std::nullopt},
        {QStringLiteral("kiveta://user/x/") + id, std::nullopt},
        {QStringLiteral("kiveta://chat/") + id, std::nullopt},
        {QStringLiteral("https://user/") + id, std::nullopt},
        {QStringLiteral("kiveta:/user/") + id, std::nullopt},
        {QStringLiteral("kiveta:user/") + id, std::nullopt},
        {QStringLiteral("kiveta://user/") + id.left(35), std::nullopt},
        {QStringLiteral("kiveta://user/g") + id.mid(1), std::nullopt},
        {QStringLiteral("kiveta://user/0f8e2a4c1b3d4e5fa6b7c8d9e0f1a2b3"), std::nullopt},
        {QStringLiteral("kiveta://user/%30f8e2a4c-1b3d-4e5f-a6b7-c8d9e0f1a2b3"), id},
        {QStringLiteral("kiveta://user/0f8e2a4c%2F1b3d-4e5f-a6b7-c8d9e0f1a2b3"), std::nullopt},
        {QStringLiteral("kiveta://user/") + upper + QStringLiteral("?open=1"), std::nullopt},
        {QStringLiteral("kiveta://user/") + upper + QStringLiteral("#x"), std::nullopt},
        {QStringLiteral("kiveta://me@user/") + upper, std::nullopt},
        {QStringLiteral("kiveta://user:80/") + upper, std::nullopt},
        {QStringLiteral("kiveta://user"), std::nullopt},
        {QString(), std::nullopt},
    };
    // The upper-case row expects the id back unchanged, so an implementation that lowered it would
    // fail here.
    for (const Case &c : cases)
        EXPECT_EQ(parseUserLink(c.link), c.userId) << c.link.toStdString();
}
