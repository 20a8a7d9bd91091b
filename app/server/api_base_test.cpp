/*
 * Checks which override URLs are accepted and which hosts count as loopback, using two tables
 * whose failing rows are printed with their input.
 */
#include "app/server/api_base.h"

#include <gtest/gtest.h>

using namespace kiveta;

TEST(ApiBaseTest, PlainHttpOnlyForLoopback)
{
    const QString builtIn = QString::fromLatin1(kDefaultApiBase);
    // QUrl gives the host of the [::1] link without brackets, the form inet_pton can read. The ftp
    // row shows that a loopback host does not help a scheme other than http or https.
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

TEST(ApiBaseTest, LoopbackHosts)
{
    const std::vector<std::pair<QString, bool>> cases = {
        {QStringLiteral("localhost"), true},         {QStringLiteral("LocalHost"), true},
        {QStringLiteral("127.0.0.1"), true},         {QStringLiteral("127.5.6.7"), true},
        {QStringLiteral("::1"), true},               {QStringLiteral("::ffff:127.0.0.1"), true},
        {QStringLiteral("128.0.0.1"), false},        {QStringLiteral("10.0.0.1"), false},
        {QStringLiteral("::2"), false},              {QStringLiteral("::ffff:10.0.0.1"), false},
        {QStringLiteral("127.0.0.1.example"), false}, {QStringLiteral("localhost.example"), false},
        {QString(), false},
    };
    for (const auto &[host, loopback] : cases)
        EXPECT_EQ(isLoopbackHost(host), loopback) << host.toStdString();
}
