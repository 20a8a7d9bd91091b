/*
 * Tests the preview code from the bottom up: cutting text into links, decoding and shortening,
 * parsing a head, and last the whole fetch against a canned local server. The first groups call
 * pure functions with fixed strings. The fetch group registers pages and pictures, runs the
 * coroutine to its end and looks at the finished card.
 */
#include "app/messaging/link_previews/link_preview.h"

#include "app/testing/canned_http_server.h"
#include "app/testing/run_task.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>

namespace kiveta {
namespace {

using namespace Qt::StringLiterals;
using testing::CannedHttpServer;
using testing::runTask;

// Wraps the URL in an optional so that it compares directly with LinkSegment::url and the result
// of firstPreviewLink.
std::optional<QUrl> link(const QString &text)
{
    return QUrl(text);
}

TEST(ExtractLinksTest, CutsTextIntoPlainAndLinkPieces)
{
    struct Case
    {
        QString text;
        QList<LinkSegment> pieces;
    };
    // Covers trailing punctuation, balanced and unbalanced parentheses, the application's own
    // scheme and a URL without a host, which has to stay plain text.
    const Case cases[] = {
        {u""_s, {}},
        {u"no links here"_s, {{u"no links here"_s, std::nullopt}}},
        {u"see https://a.example/x, then"_s,
         {{u"see "_s, std::nullopt}, {u"https://a.example/x"_s, link(u"https://a.example/x"_s)},
          {u", then"_s, std::nullopt}}},
        {u"(at http://a.example/p)."_s,
         {{u"(at "_s, std::nullopt}, {u"http://a.example/p"_s, link(u"http://a.example/p"_s)},
          {u")."_s, std::nullopt}}},
        {u"http://a.example/wiki/X_(y)re"_s,
         {{u"http://a.example/wiki/X_(y)re"_s, link(u"http://a.example/wiki/X_(y)re"_s)}}},
        {u"kiveta://user/abc and http:///nohost"_s,
         {{u"kiveta://user/abc"_s, link(u"kiveta://user/abc"_s)},
          {u" and http:///nohost"_s, std::nullopt}}},
    };
    for (const Case &c : cases) {
        const QList<LinkSegment> pieces = extractLinks(c.text);
        EXPECT_EQ(pieces, c.pieces) << c.text.toStdString();
        QString joined;
        for (const LinkSegment &piece : pieces)
            joined += piece.text;
        // Whatever the cuts, the pieces must add up to the input with nothing lost or doubled.
        EXPECT_EQ(joined, c.text);
    }
    EXPECT_EQ(firstPreviewLink(u"kiveta://user/abc then https://b.example/"_s),
              link(u"https://b.example/"_s));
    EXPECT_EQ(firstPreviewLink(u"only kiveta://user/abc"_s), std::nullopt);
}

TEST(PageTextTest, EntitiesCutsAndCharsets)
{
    // The entities left as written are an unknown name, a control character below 32, a surrogate
    // half and a number above 0x10FFFF.
    EXPECT_EQ(decodeEntities(u"a &amp; b &#8212; &#x41;&#X42; &AMP; &bogus; &#1; &#xD800; &#99999999;"_s),
              u"a & b — AB & &bogus; &#1; &#xD800; &#99999999;"_s);

    const QString description = QString(u"word "_s).repeated(100);
    const QString cut = cutAtWord(description, 400);
    EXPECT_TRUE(cut.endsWith(u"…"_s));
    EXPECT_LE(cut.size(), 401);
    // The first 400 characters are 80 words with their blanks. The last blank, at index 399, lies
    // past the middle, so 399 characters and the ellipsis remain.
    EXPECT_EQ(cut, QString(u"word "_s).repeated(80).trimmed() + u"…"_s);
    const QString exact(200, u'x');
    // Text of exactly the limit is returned whole, without an ellipsis.
    EXPECT_EQ(cutAtWord(exact, 200), exact);
    // The only blank is at index 1, well before the middle at 100, so the long word is cut
    // instead: 2 + 198 characters and the ellipsis.
    EXPECT_EQ(cutAtWord(u"a "_s + QString(300, u'y'), 200), u"a "_s + QString(198, u'y') + u"…"_s);

    struct Case
    {
        QByteArray bytes;
        std::optional<QByteArray> contentType;
        QString text;
    };
    // The charset comes from the header in the first and last rows and from the markup in the
    // middle two. The third has a header that names no charset, which must not stop the search.
    // Bytes 0x98 in Windows-1251 and 0xFF in UTF-8 have no meaning and become U+FFFD.
    const Case cases[] = {
        {"\xcf\xf0\xe8\xe2\xe5\xf2 \x98", "text/html; charset=windows-1251", u"Привет \uFFFD"_s},
        {"<meta charset='CP1251'>\xa8", std::nullopt, u"<meta charset='CP1251'>Ё"_s},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=latin1\">\xe9", "text/html",
         u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=latin1\">é"_s},
        {"caf\xc3\xa9 \xff", "text/html; charset=\"utf-8\"", u"café \uFFFD"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodePageText(c.bytes, c.contentType), c.text) << c.bytes.toStdString();
}

TEST(ParseLinkPreviewTest, ReadsOnlyTheHeadsMetadata)
{
    const QUrl page(u"https://www.news.example/a/b"_s);
    // Each line sets a trap: a tag inside a script, upper-case names, a second og:title, an
    // unquoted name, content over two lines, and a description in the body. The first real title
    // wins, and the description comes from the plain one in the head.
    const std::optional<PageMeta> full = parseLinkPreview(
        uR"re(<html><head>
        <script>document.write('<meta property="og:title" content="From a script">')</script>
        <META Property="OG:Title" content="First &amp; best">
        <meta property="og:title" content="Second">
        <meta name=description content='Plain   description
          on two lines'>
        <meta property="og:image" content="/img/card.png"/>
        <meta property="og:site_name" content="News">
        </head><body><meta property="og:description" content="In the body"></body></html>)re"_s,
        page);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->title, u"First & best"_s);
    EXPECT_EQ(full->description, u"Plain description on two lines"_s);
    EXPECT_EQ(full->image, QUrl(u"https://www.news.example/img/card.png"_s));
    EXPECT_EQ(full->site, u"News"_s);

    const std::optional<PageMeta> titleOnly = parseLinkPreview(
        u"<html><head><title>\n Just a title </title>"
        u"<meta property=\"og:image\" content=\"data:image/png;base64,AAAA\"></head></html>"_s,
        page);
    ASSERT_TRUE(titleOnly);
    EXPECT_EQ(titleOnly->title, u"Just a title"_s);
    EXPECT_EQ(titleOnly->site, u"news.example"_s);
    EXPECT_EQ(titleOnly->image, std::nullopt);

    // A host name alone is not enough for a card.
    EXPECT_EQ(parseLinkPreview(u"<html><body>nothing</body></html>"_s, page), std::nullopt);
}

// A noisy picture, so its JPEG stays large at every quality.
QByteArray noisyJpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A fixed seed gives the same picture on every run, so the sizes the tests rely on do not
    // vary.
    quint32 seed = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The unsigned product wraps at 32 bits by design. The pixel takes the upper 24 bits,
            // as the low bits of such a generator repeat quickly.
            seed = seed * 1664525 + 1013904223;
            image.setPixel(x, y, seed >> 8);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}

class FetchLinkPreviewTest : public ::testing::Test
{
protected:
    QUrl url(const QString &path) const { return QUrl(m_server.baseUrl().toString() + path); }
    void page(const QString &path, const QByteArray &body, const QByteArray &type = "text/html")
    {
        m_server.answer({.method = "GET", .pathPrefix = path, .body = body, .contentType = type});
    }

    CannedHttpServer m_server;
    std::unique_ptr<net::PreviewFetcher> m_fetcher = net::networkModule().newPreviewFetcher(
        net::NetworkModule::PreviewHosts::allowLoopbackForTests);
    // Bound to the object m_fetcher owns, so it must be declared after it; members are initialised
    // in declaration order.
    net::PreviewFetcher &m_client = *m_fetcher;
};

TEST_F(FetchLinkPreviewTest, ReadsTitleDescriptionAndAShrunkImage)
{
    const QByteArray large = noisyJpeg(400, 300);
    // At or below the limit the picture would be passed on unchanged and the shrinking would go
    // untested.
    ASSERT_GT(large.size(), kPreviewImageMaxBytes);
    // The target ends in a slash, so card.jpg resolves beneath /api/article/. Resolved against
    // /moved instead, the picture would not be found.
    m_server.answer({.method = "GET", .pathPrefix = u"/moved"_s, .status = 301, .body = {},
                     .contentType = "text/html", .location = "/api/article/"});
    page(u"/article/"_s, "<head><title>T</title><meta property=og:description content=D>"
                         "<meta property=og:image content=card.jpg></head>");
    page(u"/article/card.jpg"_s, large, "image/jpeg");
    const std::optional<LinkPreview> preview = runTask(fetchLinkPreview(m_client, url(u"/moved"_s)));
    ASSERT_TRUE(preview);
    // The card keeps the address asked for, not the one redirected to.
    EXPECT_EQ(preview->url, url(u"/moved"_s));
    EXPECT_EQ(preview->title, u"T"_s);
    EXPECT_EQ(preview->description, u"D"_s);
    EXPECT_EQ(preview->site, u"127.0.0.1"_s);
    ASSERT_TRUE(preview->image);
    EXPECT_LE(preview->image->size(), kPreviewImageMaxBytes);
    // The shrunk bytes must still decode, not merely be small enough.
    EXPECT_FALSE(QImage::fromData(*preview->image).isNull());
}

TEST_F(FetchLinkPreviewTest, ImagesThatCannotTravelAreLeftOut)
{
    // The shorter side is already 200, the smallest target in kImageSteps, and noise compresses
    // badly, so no step gets it under the limit.
    const QByteArray huge = noisyJpeg(900, 200);
    struct Case
    {
        QByteArray body;
        QByteArray type;
    };
    // Not a picture though small; shrunk to 200 pixels it still exceeds the payload's room.
    const Case cases[] = {{"<script>alert(1)</script>", "image/png"}, {huge, "image/jpeg"}};
    for (const Case &c : cases) {
        page(u"/p"_s, "<title>T</title><meta property=og:image content=/api/i>");
        page(u"/i"_s, c.body, c.type);
        const std::optional<LinkPreview> preview = runTask(fetchLinkPreview(m_client, url(u"/p"_s)));
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->title, u"T"_s);
        // The picture is lost but the card is kept with its title.
        EXPECT_EQ(preview->image, std::nullopt);
    }
}

TEST_F(FetchLinkPreviewTest, OnlyWebPagesArePreviewed)
{
    // The body has a usable title, so only the content type can be the reason for refusal.
    page(u"/text"_s, "<title>T</title>", "text/plain");
    EXPECT_FALSE(runTask(fetchLinkPreview(m_client, url(u"/text"_s))));
    // Passes only if the fetcher reports no content type at all; a page like that is still parsed.
    page(u"/untyped"_s, "<title>Untyped</title>", "");
    const std::optional<LinkPreview> untyped = runTask(fetchLinkPreview(m_client, url(u"/untyped"_s)));
    ASSERT_TRUE(untyped);
    EXPECT_EQ(untyped->title, u"Untyped"_s);
    page(u"/xml"_s, "<title>X</title>", "application/xhtml+xml");
    EXPECT_TRUE(runTask(fetchLinkPreview(m_client, url(u"/xml"_s))));
    // Refused by its scheme before the fetcher is called.
    EXPECT_FALSE(runTask(fetchLinkPreview(m_client, QUrl(u"kiveta://user/abc"_s))));
}

} // namespace
} // namespace kiveta
