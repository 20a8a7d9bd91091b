/*
 * Several SingleInstance objects on one temporary folder stand in for separate starts. This works
 * within one process because each claim() opens the lock file anew and flock() locks belong to the
 * opening, not to the process. The running instance is served by this same thread's event loop, so
 * it reads a request only while waitUntil() or settle() turns that loop, never during a blocking
 * notifyRunning().
 */
#include "host/linux/single_instance.h"

#include "app/testing/run_task.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kiveta::host;
using kiveta::testing::waitUntil;

namespace {

// What a killed instance leaves: a socket file that nothing listens on any more.
void leaveDeadSocket(const QString &path)
{
    // The zeroed address keeps the name terminated. The path must be shorter than sun_path, and
    // nothing may exist under it yet, as bind() refuses a name that is taken.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Binding creates the socket file and closing the descriptor does not remove it, so later
    // connections find the name but are refused.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    ::close(fd);
}

// A running instance with what it was handed.
struct RecordingInstance
{
    explicit RecordingInstance(const QString &folder)
        : instance(folder)
    {
        // Connected before claim() opens the socket, so no request can arrive unrecorded.
        QObject::connect(&instance, &SingleInstance::linkReceived,
                         [this](const QString &link) { links.append(link); });
        QObject::connect(&instance, &SingleInstance::activationRequested, [this] { ++activations; });
    }

    SingleInstance instance;
    QStringList links;
    int activations = 0;
};

// Lets the running instance read what the peer wrote so far.
void settle()
{
    // A turn of the loop long enough for a written piece to be taken in by itself, before the next
    // one is written and could join it in one read.
    QEventLoop loop;
    QTimer::singleShot(30, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

TEST(SingleInstanceTest, SecondClaimFailsAndAsksTheFirstToComeForward)
{
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    ASSERT_TRUE(first.claim());
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });

    const auto lock = QFileInfo(folder.path() + QStringLiteral("/instance.lock")).permissions();
    EXPECT_TRUE(lock & QFileDevice::WriteOwner);
    EXPECT_FALSE(lock &
                 (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));
    const QFileInfo socket(folder.path() + QStringLiteral("/instance.sock"));
    EXPECT_TRUE(socket.exists());
    EXPECT_FALSE(socket.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                         QFileDevice::ReadOther | QFileDevice::WriteOther));

    SingleInstance second(folder.path());
    EXPECT_FALSE(second.claim());
    // The connection waits in the listener's queue, as the first instance cannot accept it while
    // this thread blocks. The wait for its close therefore runs out after 200 ms, which still
    // counts as success because the whole request was sent.
    EXPECT_TRUE(second.notifyRunning({}, 200));
    EXPECT_TRUE(waitUntil([&] { return activations == 1; }));
}

TEST(SingleInstanceTest, ALeftoverSocketFromACrashedRunIsReplaced)
{
    QTemporaryDir folder;
    {
        // Its destructor releases the lock and removes its socket, which leaves the name free for
        // the dead one put there next. The lock file itself stays, and without a holder it stops
        // no one.
        SingleInstance crashed(folder.path());
        ASSERT_TRUE(crashed.claim());
    }
    leaveDeadSocket(folder.path() + QStringLiteral("/instance.sock"));
    SingleInstance nobody(folder.path());
    // A refused connection is not retried, unlike one that meets a full queue, so this returns
    // without using up the 200 ms.
    EXPECT_FALSE(nobody.notifyRunning({}, 200)) << "a dead socket answers no one";

    SingleInstance next(folder.path());
    ASSERT_TRUE(next.claim());
    int activations = 0;
    QObject::connect(&next, &SingleInstance::activationRequested, [&] { ++activations; });
    SingleInstance later(folder.path());
    EXPECT_FALSE(later.claim());
    EXPECT_TRUE(later.notifyRunning({}, 200));
    EXPECT_TRUE(waitUntil([&] { return activations == 1; }));
}

// Builds that spoke through the toolkit's local socket and server, on either side, understand
// this one.
TEST(SingleInstanceTest, SpeaksTheRequestOfEarlierBuilds)
{
    QTemporaryDir folder;
    {
        QLocalServer earlierRunning;
        ASSERT_TRUE(earlierRunning.listen(folder.path() + QStringLiteral("/instance.sock")));
        SingleInstance later(folder.path());
        // The earlier build reads only once this start stops waiting for it to close.
        EXPECT_TRUE(
            later.notifyRunning({QStringLiteral("kiveta:a"), QStringLiteral("kiveta:b\nshow"),
                                 QStringLiteral("kiveta:ц")},
                                100));
        ASSERT_TRUE(waitUntil([&] { return earlierRunning.hasPendingConnections(); }));
        QLocalSocket *peer = earlierRunning.nextPendingConnection();
        // Three links give two lines: the second holds a line break and is left out, as its tail
        // would otherwise be read as a "show" of its own. The last letter of the third travels as
        // two UTF-8 bytes.
        const QByteArray expected = "open kiveta:a\nopen kiveta:\xd1\x86\nshow\n";
        QByteArray received;
        EXPECT_TRUE(waitUntil([&] {
            received += peer->readAll();
            return received.size() >= expected.size();
        }));
        EXPECT_EQ(received, expected);
    }

    RecordingInstance running(folder.path());
    ASSERT_TRUE(running.instance.claim());
    const QStringList &links = running.links;
    const int &activations = running.activations;
    QLocalSocket earlierLater;
    earlierLater.connectToServer(folder.path() + QStringLiteral("/instance.sock"));
    ASSERT_TRUE(earlierLater.waitForConnected(1000));
    earlierLater.write("open kiveta:c\nshow\n");
    // Both signals are emitted before the peer is closed, so once the close is seen the links and
    // the count can be compared without more waiting.
    EXPECT_TRUE(waitUntil([&] { return earlierLater.state() == QLocalSocket::UnconnectedState; }))
        << "the running instance closes once it has read the request";
    EXPECT_EQ(links, QStringList{QStringLiteral("kiveta:c")});
    EXPECT_EQ(activations, 1);
}

// A request is read as its pieces arrive, without waiting on any peer: a silent one stays
// connected while others get through, and one whose line never ends is dropped.
TEST(SingleInstanceTest, ReadsRequestsAsTheyArriveAndDropsALineThatNeverEnds)
{
    QTemporaryDir folder;
    RecordingInstance running(folder.path());
    ASSERT_TRUE(running.instance.claim());
    const QStringList &links = running.links;
    const int &activations = running.activations;
    const QString path = folder.path() + QStringLiteral("/instance.sock");

    QLocalSocket silent;
    silent.connectToServer(path);
    ASSERT_TRUE(silent.waitForConnected(1000));
    QLocalSocket endless;
    endless.connectToServer(path);
    ASSERT_TRUE(endless.waitForConnected(1000));
    // 71680 bytes without a line break, over the 65536 that may be pending. In full reads of 4096,
    // sixteen reach the limit exactly and are still kept; the seventeenth exceeds it and the peer
    // is dropped.
    endless.write(QByteArray(70 * 1024, 'x'));
    EXPECT_TRUE(waitUntil([&] { return endless.state() == QLocalSocket::UnconnectedState; }));

    QLocalSocket inPieces;
    inPieces.connectToServer(path);
    ASSERT_TRUE(inPieces.waitForConnected(1000));
    // The first piece waits whole as an unfinished line. The second completes "kiveta:piece",
    // brings "kiveta:two" and leaves "sh" pending. The third completes "show", which ends the
    // request, so the "kiveta:late" line after it is never handed on.
    for (const char *piece :
         {"open kiveta:pie", "ce\nopen kiveta:two\nsh", "ow\nopen kiveta:late\n"}) {
        inPieces.write(piece);
        inPieces.flush();
        settle();
    }
    EXPECT_TRUE(waitUntil([&] { return inPieces.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(links, (QStringList{QStringLiteral("kiveta:piece"), QStringLiteral("kiveta:two")}));
    EXPECT_EQ(activations, 1);

    // Sending needs only the folder, not a claim. The request gets through although the silent
    // peer is still connected.
    SingleInstance later(folder.path());
    EXPECT_TRUE(later.notifyRunning({}, 200));
    EXPECT_TRUE(waitUntil([&] { return activations == 2; }));
    // A peer that sends nothing never triggers a read, and no time limit closes it.
    EXPECT_EQ(silent.state(), QLocalSocket::ConnectedState);
}
