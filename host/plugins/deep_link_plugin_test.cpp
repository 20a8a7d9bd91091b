/*
 * Checks the path of a link from its two entry points, the command line and a second start, to the
 * application. Two SingleInstance objects on one temporary folder play the running program and the
 * later start: the first claims the folder, the second fails to and hands its links over. The last
 * test adds the application's own IncomingRequests to see which links reach a callback.
 */
#include "host/plugins/deep_link_plugin.h"

#include "app/platform/incoming_requests.h"
#include "app/platform/toasts.h"
#include "app/testing/run_task.h"
#include "host/linux/single_instance.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;
using kiveta::testing::waitUntil;

TEST(DeepLinkPluginTest, TheProgramsOwnLinksAreTakenFromTheCommandLine)
{
    const QString link = QStringLiteral("kiveta://user/0f8e2a4c-1b3d-4e5f-a6b7-c8d9e0f1a2b3");
    const QStringList arguments{QStringLiteral("--verbose"), link, QStringLiteral("https://x/y"),
                                QStringLiteral("KIVETA:other"), QStringLiteral("/tmp/kiveta:x")};
    // The scheme counts in either case but only at the very start of an argument: "KIVETA:other"
    // stays, "/tmp/kiveta:x" goes.
    EXPECT_EQ(host::commandLineLinks(arguments),
              (QStringList{link, QStringLiteral("KIVETA:other")}));
}

TEST(DeepLinkPluginTest, ALinkFromALaterStartWaitsInTheHostUntilTheApplicationTakesIt)
{
    const QString link = QStringLiteral("kiveta://user/11111111-2222-4333-8444-555555555555");
    QTemporaryDir folder;
    host::SingleInstance first(folder.path());
    ASSERT_TRUE(first.claim());
    engine::Engine engine(QDir::tempPath());
    host::registerDeepLinkPlugin(engine.registrar(QStringLiteral("deep_links")), first,
                                 {QStringLiteral("kiveta:cold")});
    // The activation is the sign that the hand-over has been processed. By then the link must
    // already wait behind the cold one, because the test takes the list right after it.
    int activations = 0;
    QObject::connect(&first, &host::SingleInstance::activationRequested, [&] { ++activations; });
    host::SingleInstance second(folder.path());
    ASSERT_FALSE(second.claim());
    ASSERT_TRUE(second.notifyRunning({link}, 200));
    ASSERT_TRUE(waitUntil([&] { return activations == 1; }));
    const QString channel = QString::fromLatin1(host::kDeepLinkChannel);
    const QString take = QStringLiteral("take");
    EXPECT_EQ(runTask(engine.channels().invokeMethod(channel, take)).toStringList(),
              (QStringList{QStringLiteral("kiveta:cold"), link}));
    // The first "take" emptied the list, so nothing is delivered twice.
    EXPECT_EQ(runTask(engine.channels().invokeMethod(channel, take)).toStringList(), QStringList());
}

// The link of a cold start and the link of a second start both reach the screen that opens a
// person; a link of any other form reaches nothing.
TEST(DeepLinkPluginTest, ALinkOpensThePersonFromAColdStartAndFromASecondStart)
{
    const QString cold = QStringLiteral("0f8e2a4c-1b3d-4e5f-a6b7-c8d9e0f1a2b3");
    const QString second = QStringLiteral("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");
    const auto link = [](const QString &id) { return QStringLiteral("kiveta://user/") + id; };
    QTemporaryDir folder;
    host::SingleInstance first(folder.path());
    ASSERT_TRUE(first.claim());
    engine::Engine engine(QDir::tempPath());
    host::registerDeepLinkPlugin(engine.registrar(QStringLiteral("deep_links")), first,
                                 host::commandLineLinks({QStringLiteral("--x"), link(cold),
                                                         QStringLiteral("kiveta://user/me")}));
    int activations = 0;
    QObject::connect(&first, &host::SingleInstance::activationRequested, [&] { ++activations; });

    Toasts toasts(engine.channels());
    IncomingRequests requests(engine.channels(), toasts, [] { return false; });
    runTask(requests.start());
    QObject home;
    QStringList people;
    requests.attach(&home, {{}, [&](const QString &id) { people.append(id); }, {}});
    // No event loop runs between attach() and this check, so the link fetched by start() must have
    // been kept and delivered during attach() itself.
    EXPECT_EQ(people, QStringList{cold}) << "the refused link after it changes nothing";

    host::SingleInstance later(folder.path());
    ASSERT_FALSE(later.claim());
    // Only the last of the three may open a person: the first has an extra path part, and the
    // second is no link and carries a line break inside one argument. The good one comes last, so
    // its arrival also shows that the bad ones before it did no harm.
    ASSERT_TRUE(later.notifyRunning(
        {link(second) + QStringLiteral("/extra"), QStringLiteral("line\nshow"), link(second)},
        200));
    EXPECT_TRUE(waitUntil([&] { return activations == 1; }));
    EXPECT_TRUE(waitUntil([&] { return people.size() == 2; }));
    // The id arrives as it was written, with its capital letters.
    EXPECT_EQ(people, (QStringList{cold, second}));
}
