/*
 * Exercises LinkPreviewState with real timers and a canned local server. The tests look at the
 * state's visible side, loading() and preview(), and at the server's request log to tell whether a
 * fetch went out.
 */
#include "app/messaging/link_previews/link_preview_state.h"

#include "app/testing/canned_http_server.h"
#include "app/testing/run_task.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace kiveta {
namespace {

using namespace Qt::StringLiterals;
using testing::CannedHttpServer;
using testing::waitUntil;

class LinkPreviewStateTest : public ::testing::Test
{
protected:
    QString link(const QString &path) const { return m_server.baseUrl().toString() + path; }

    CannedHttpServer m_server;
    // The canned server runs on loopback, which the fetcher reaches only with this allowance.
    LinkPreviewState m_state{
        net::networkModule().newPreviewFetcher(net::NetworkModule::PreviewHosts::allowLoopbackForTests)};
};

TEST_F(LinkPreviewStateTest, FetchesAfterTheDelayAndOnlyForTheCurrentLink)
{
    // The 300 ms answer is still on its way when the link changes below, yet arrives before the
    // 750 ms delay of /b is over.
    m_server.answer({.method = "GET", .pathPrefix = u"/a"_s, .body = "<title>A</title>",
                     .delayMs = 300, .contentType = "text/html"});
    m_server.answer({.method = "GET", .pathPrefix = u"/b"_s, .body = "<title>B</title>",
                     .contentType = "text/html"});
    QElapsedTimer clock;
    clock.start();
    m_state.scheduleLinkPreview(u"look "_s + link(u"/a"_s));
    EXPECT_TRUE(m_state.loading());
    // Typing on without changing the link does not restart the delay.
    m_state.scheduleLinkPreview(u"look "_s + link(u"/a"_s) + u" nice"_s);
    ASSERT_TRUE(waitUntil([&] { return m_server.count("GET", u"/a"_s) == 1; }));
    // A little under the 750 ms delay, to leave room for timer rounding.
    EXPECT_GE(clock.elapsed(), 740);

    // The slow answer for the first link arrives after the link changed and is dropped.
    m_state.scheduleLinkPreview(link(u"/b"_s));
    // Had the answer for /a been accepted, loading would have ended early and the title would be
    // A.
    ASSERT_TRUE(waitUntil([&] { return !m_state.loading(); }));
    ASSERT_TRUE(m_state.preview());
    EXPECT_EQ(m_state.preview()->title, u"B"_s);

    m_state.scheduleLinkPreview(u"no link now"_s);
    EXPECT_FALSE(m_state.preview());
    EXPECT_FALSE(m_state.loading());
}

TEST_F(LinkPreviewStateTest, NothingIsScheduledWhileEditingOrAfterDismissal)
{
    m_state.setEditing(true);
    // While editing, the link is not even recorded, so the same link counts as new once editing
    // ends.
    m_state.scheduleLinkPreview(link(u"/a"_s));
    EXPECT_FALSE(m_state.loading());
    m_state.setEditing(false);
    m_state.scheduleLinkPreview(link(u"/a"_s));
    EXPECT_TRUE(m_state.loading());
    m_state.dismiss();
    EXPECT_FALSE(m_state.loading());
    // A running event loop is needed for the timer to fire at all. One second exceeds the 750 ms
    // delay, so a timer left running would show up as a request.
    QEventLoop wait;
    QTimer::singleShot(1000, &wait, &QEventLoop::quit);
    wait.exec();
    EXPECT_EQ(m_server.requests().size(), 0);
}

} // namespace
} // namespace kiveta
