#include "app/server/api_base.h"

#include <gtest/gtest.h>

using namespace kiveta;

TEST(ApiBaseTest, PlainHttpOnlyForLoopback)
{
    const QString builtIn = QString::fromLatin1(kDefaultApiBase);
    const std::vector<std::pair<QString, QString>> cases = {
        {QString(), builtIn},
        {QStringLiteral("http://127.0.0.1:4100/api"), QStringLiteral("http://127.0.0.1:4100/api")},
        {QStringLiteral("http://localhost:4100/api"), QStringLiteral("http://localhost:4100/api")},
        {QStringLiteral("http://[::1]:4100/api"), QStringLiteral("http://[::1]:4100/api")},
        {QStringLiteral("https://staging.example/api"), QStringLiteral("https://staging.example/api")},
        {QStringLiteral("http://192.168.1.5/api"), builtIn},
        {QStringLiteral("http://example.org/api"), builtIn},
        {QStringLiteral("ftp://127.0.0.1/api"), builtIn},
        {QStringLiteral("not a url"), builtIn},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(apiBaseUrlFrom(input).toString(), expected) << input.toStdString();
}
