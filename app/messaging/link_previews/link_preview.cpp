/*
 * Finds links in message text and builds a preview card from the page behind a web link.
 * fetchLinkPreview leads: it fetches the page, decodes its bytes, parses the head into a PageMeta
 * and then fetches the picture. The text helpers are pure functions, while the fetching coroutines
 * report failure as an empty optional. A page that fails gives no card; a picture that fails just
 * leaves the card without one.
 */
#include "app/messaging/link_previews/link_preview.h"

#include "app/messaging/attachments/photo_preparation.h"

#include <QCoro/QCoroFuture>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <array>

namespace kiveta {

namespace {

using namespace Qt::StringLiterals;

constexpr qsizetype kTitleLimit = 200;
constexpr qsizetype kDescriptionLimit = 400;
// A charset declared in the markup is looked for in this many leading bytes.
constexpr qsizetype kCharsetSniffBytes = 2048;

// One attempt at shrinking a picture: the target length of its shorter side and the quality to
// encode with.
struct ImageStep
{
    int shortSide;
    int quality;
};

// Ordered from best looking to smallest; fetchPreviewImage stops at the first result that fits, so
// a new step must keep this order.
constexpr std::array<ImageStep, 4> kImageSteps{{{320, 60}, {320, 45}, {256, 40}, {200, 35}}};

// Windows-1251 from 0x80 to 0xBF; 0x98 is undefined in that code page.
constexpr std::array<char16_t, 64> kCp1251High{
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

constexpr auto kInsensitive = QRegularExpression::CaseInsensitiveOption;
// Lets a dot match line breaks too, for tags, scripts and comments that span lines.
constexpr auto kSpanning = QRegularExpression::CaseInsensitiveOption |
                           QRegularExpression::DotMatchesEverythingOption;

bool isWebScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http"_s || scheme == u"https"_s;
}

// Serves both the HTTP header and raw markup. The captured name stops at a quote, so
// charset="UTF-8" gives utf-8; lower case lets callers compare directly.
std::optional<QString> findCharset(const QString &text)
{
    static const QRegularExpression pattern(uR"re(charset\s*=\s*["']?([A-Za-z0-9_-]+))re"_s,
                                            kInsensitive);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLower();
}

QString decodeCp1251(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        // char may be signed, so without the cast bytes from 0x80 up could turn negative and be
        // taken for ASCII.
        const auto value = static_cast<unsigned char>(byte);
        // ASCII maps to itself, 0x80 to 0xBF goes through the table, and the rest is one unbroken
        // Cyrillic run from U+0410. So 0xA8 is table entry 40, U+0401, and 0xCF gives 0x0410 + 15
        // = U+041F.
        if (value < 0x80)
            text.append(QChar(value));
        else if (value < 0xC0)
            text.append(QChar(kCp1251High[value - 0x80]));
        else
            text.append(QChar(char16_t(0x0410 + value - 0xC0)));
    }
    return text;
}

// Only the head describes the page; scripts, styles and comments are cut out first so that text
// inside them never reads as a tag.
QString headMarkup(const QString &html)
{
    static const QRegularExpression inert(
        uR"re(<!--.*?-->|<script\b[^>]*>.*?</script\s*>|<style\b[^>]*>.*?</style\s*>)re"_s, kSpanning);
    static const QRegularExpression headEnd(uR"re(</head\s*>|<body\b)re"_s, kInsensitive);
    QString markup = html;
    // Must come before the search for the head's end, or a script containing </head> or <body
    // would cut the head short.
    markup.remove(inert);
    const qsizetype end = markup.indexOf(headEnd);
    // Markup without either tag is used whole, which also covers a page cut off inside its head.
    return end < 0 ? markup : markup.left(end);
}

// Entities are decoded first, so blanks written as entities collapse too: "a&#32;&#32;b" becomes
// "a b".
QString cleanValue(const QString &value)
{
    static const QRegularExpression blanks(uR"re(\s+)re"_s);
    return decodeEntities(value).replace(blanks, u" "_s).trimmed();
}

// Maps lower-case property or name keys to raw content. The first tag for a key wins, and within a
// tag the first matching attribute wins. Values are cleaned later, in firstOf.
QHash<QString, QString> metaValues(const QString &head)
{
    static const QRegularExpression metaTag(uR"re(<meta\s+([^>]*?)/?>)re"_s, kSpanning);
    static const QRegularExpression attribute(
        uR"re(([A-Za-z_:][A-Za-z0-9_:.-]*)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))re"_s);
    QHash<QString, QString> values;
    for (const QRegularExpressionMatch &tag : metaTag.globalMatch(head)) {
        std::optional<QString> key;
        std::optional<QString> content;
        for (const QRegularExpressionMatch &pair : attribute.globalMatch(tag.captured(1))) {
            const QString name = pair.captured(1).toLower();
            QString value = pair.captured(2);
            // Groups 2, 3 and 4 hold double-quoted, single-quoted and bare values. A start of -1
            // means the group took no part, which tells it apart from a quoted empty value.
            if (pair.capturedStart(3) >= 0)
                value = pair.captured(3);
            else if (pair.capturedStart(4) >= 0)
                value = pair.captured(4);
            if ((name == u"property"_s || name == u"name"_s) && !key)
                key = value.trimmed().toLower();
            else if (name == u"content"_s && !content)
                content = value;
        }
        if (key && content && !values.contains(*key))
            values.insert(*key, *content);
    }
    return values;
}

// Keys are tried in order of preference; one that is present but blank after cleaning falls
// through to the next.
QString firstOf(const QHash<QString, QString> &values, std::initializer_list<QString> keys)
{
    for (const QString &key : keys) {
        const QString value = cleanValue(values.value(key));
        if (!value.isEmpty())
            return value;
    }
    return {};
}

bool decodesAsPicture(const QByteArray &bytes)
{
    return !decodeReceivedImage(bytes).isNull();
}

} // namespace

QString trimLinkEnd(QString link)
{
    static const QString kPunctuation = u".,!?;:"_s;
    while (!link.isEmpty()) {
        const QChar last = link.back();
        if (kPunctuation.contains(last)) {
            link.chop(1);
        } else if (last == u')' && link.count(u')') > link.count(u'(')) {
            link.chop(1);
        } else {
            break;
        }
    }
    return link;
}

QList<LinkSegment> extractLinks(const QString &text)
{
    if (text.isEmpty())
        return {};
    static const QRegularExpression pattern(uR"re((?:https?|kiveta)://\S+)re"_s, kInsensitive);
    QList<LinkSegment> pieces;
    qsizetype position = 0;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(text)) {
        if (match.capturedStart() < position)
            continue;
        const QString link = trimLinkEnd(match.captured());
        const QUrl url(link, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            continue;
        if (match.capturedStart() > position)
            pieces.append({text.mid(position, match.capturedStart() - position), std::nullopt});
        pieces.append({link, url});
        // Advances by the trimmed length, not to the end of the match, so punctuation cut from the
        // link opens the next plain piece and the pieces still join back into the text.
        position = match.capturedStart() + link.size();
    }
    if (position < text.size())
        pieces.append({text.mid(position), std::nullopt});
    return pieces;
}

std::optional<QUrl> firstPreviewLink(const QString &text)
{
    for (const LinkSegment &piece : extractLinks(text)) {
        if (piece.url && isWebScheme(*piece.url))
            return piece.url;
    }
    return std::nullopt;
}

// Works in a single pass, so decoded output is never decoded again: "&amp;lt;" becomes "&lt;", not
// "<". Names are looked up in lower case, so &AMP; works as well.
QString decodeEntities(const QString &text)
{
    static const QRegularExpression pattern(uR"re(&(#[xX]?[0-9a-fA-F]+|[a-zA-Z]+);)re"_s);
    static const QHash<QString, QString> kNames{
        {u"amp"_s, u"&"_s},       {u"lt"_s, u"<"_s},        {u"gt"_s, u">"_s},
        {u"quot"_s, u"\""_s},     {u"apos"_s, u"'"_s},      {u"nbsp"_s, u"\u00A0"_s},
        {u"laquo"_s, u"«"_s},     {u"raquo"_s, u"»"_s},     {u"mdash"_s, u"—"_s},
        {u"ndash"_s, u"–"_s},     {u"hellip"_s, u"…"_s},    {u"rsquo"_s, u"’"_s},
        {u"lsquo"_s, u"‘"_s},     {u"ldquo"_s, u"“"_s},     {u"rdquo"_s, u"”"_s}};
    QString result;
    qsizetype position = 0;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(text)) {
        result += QStringView(text).mid(position, match.capturedStart() - position);
        position = match.capturedEnd();
        const QString entity = match.captured(1);
        std::optional<QString> replacement;
        if (entity.startsWith(u'#')) {
            const bool hex = entity.size() > 1 && (entity[1] == u'x' || entity[1] == u'X');
            bool ok = false;
            // The pattern also lets hex digits through without an x. "&#4F;" then fails to parse
            // as decimal, ok is false and the entity is left as written.
            const uint code = QStringView(entity).mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            // Surrogate halves are no characters of their own and would leave broken text.
            if (ok && code >= 32 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t character = code;
                // Code points above 0xFFFF become two QChars, which a plain QChar conversion could
                // not hold.
                replacement = QString::fromUcs4(&character, 1);
            }
        } else if (const auto named = kNames.constFind(entity.toLower()); named != kNames.cend()) {
            replacement = *named;
        }
        // Unknown names and refused numbers are copied through unchanged.
        result += replacement.value_or(match.captured());
    }
    result += QStringView(text).mid(position);
    return result;
}

// The limit does not count the ellipsis, so the result can be limit + 1 long. The last blank is
// used only if it lies past the middle; otherwise one long word would leave almost nothing, and
// the cut goes through the word.
QString cutAtWord(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    QString head = text.left(limit);
    const qsizetype blank = head.lastIndexOf(u' ');
    if (blank > limit / 2)
        head.truncate(blank);
    return head + u"…"_s;
}

// The charset in the HTTP header wins over one in the markup. An unknown or missing charset is
// read as UTF-8, where invalid bytes become U+FFFD.
QString decodePageText(const QByteArray &bytes, const std::optional<QByteArray> &contentType)
{
    std::optional<QString> charset;
    if (contentType)
        charset = findCharset(QString::fromLatin1(*contentType));
    // Latin-1 turns every byte into one character, so the ASCII declaration can be found before
    // the real encoding is known.
    if (!charset)
        charset = findCharset(QString::fromLatin1(bytes.left(kCharsetSniffBytes)));
    if (charset == u"windows-1251"_s || charset == u"cp1251"_s || charset == u"windows1251"_s)
        return decodeCp1251(bytes);
    if (charset == u"iso-8859-1"_s || charset == u"latin1"_s || charset == u"windows-1252"_s)
        return QString::fromLatin1(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8);
    return decoder.decode(bytes);
}

std::optional<PageMeta> parseLinkPreview(const QString &html, const QUrl &pageUrl)
{
    const QString head = headMarkup(html);
    const QHash<QString, QString> values = metaValues(head);
    PageMeta meta;
    meta.title = firstOf(values, {u"og:title"_s, u"twitter:title"_s});
    if (meta.title.isEmpty()) {
        static const QRegularExpression title(uR"re(<title[^>]*>(.*?)</title>)re"_s, kSpanning);
        // Without a title tag the capture is empty, and so is the title.
        meta.title = cleanValue(title.match(head).captured(1));
    }
    meta.description =
        firstOf(values, {u"og:description"_s, u"twitter:description"_s, u"description"_s});
    const QString image = firstOf(values, {u"og:image:secure_url"_s, u"og:image"_s, u"twitter:image"_s});
    if (!image.isEmpty()) {
        // Relative addresses are resolved against the page, absolute ones stay as they are. The
        // scheme check below then drops data: and other non-web pictures.
        const QUrl resolved = pageUrl.resolved(QUrl(image));
        if (isWebScheme(resolved) && !resolved.host().isEmpty())
            meta.image = resolved;
    }
    meta.site = firstOf(values, {u"og:site_name"_s, u"application-name"_s});
    if (meta.site.isEmpty()) {
        meta.site = pageUrl.host();
        if (meta.site.startsWith(u"www."_s))
            meta.site.remove(0, 4);
    }
    meta.title = cutAtWord(meta.title, kTitleLimit);
    meta.description = cutAtWord(meta.description, kDescriptionLimit);
    // The site does not count: it falls back to the host, so it would make a card for nearly every
    // page.
    if (meta.title.isEmpty() && meta.description.isEmpty() && !meta.image)
        return std::nullopt;
    return meta;
}

// Gives picture bytes of at most kPreviewImageMaxBytes or nothing. Bodies within the limit are
// checked and passed on as they are; larger ones go down the kImageSteps ladder.
QCoro::Task<std::optional<QByteArray>> fetchPreviewImage(net::PreviewFetcher &client, QUrl url)
{
    const std::optional<net::FetchedBody> body = co_await client.fetchLimited(url, kImageByteCap);
    if (!body || body->bytes.isEmpty())
        co_return std::nullopt;
    if (body->bytes.size() <= kPreviewImageMaxBytes) {
        // Small bodies travel unchanged, but only when they are a picture receivers can decode.
        const QByteArray bytes = body->bytes;
        // Decoding runs on a pool thread, away from the caller's. The lambda holds its own
        // QByteArray, so the data outlives any change to the body.
        auto check = [bytes] { return decodesAsPicture(bytes); };
        QFuture<bool> future = QtConcurrent::run(check);
        const bool picture = co_await future;
        if (!picture)
            co_return std::nullopt;
        co_return bytes;
    }
    for (const ImageStep &step : kImageSteps) {
        // Every step starts from the original body, so losses from earlier encodings do not add
        // up. A failed resize ends the search, since a body that cannot be resized once is given
        // up.
        const std::optional<QByteArray> resized =
            co_await resizePreviewImage(body->bytes, step.quality, step.shortSide);
        if (!resized)
            co_return std::nullopt;
        if (resized->size() <= kPreviewImageMaxBytes)
            co_return resized;
    }
    co_return std::nullopt;
}

// The returned url is the one asked for, while relative pictures and the fallback site name use
// finalUrl, the address after redirects.
QCoro::Task<std::optional<LinkPreview>> fetchLinkPreview(net::PreviewFetcher &client, QUrl url)
{
    if (!isWebScheme(url))
        co_return std::nullopt;
    const std::optional<net::FetchedBody> page = co_await client.fetchLimited(url, kPageByteCap);
    if (!page)
        co_return std::nullopt;
    // A missing content type is let through and left to the parser; a present one must mention
    // html or xml, so application/xhtml+xml passes and text/plain does not.
    if (page->contentType && !page->contentType->toLower().contains("html") &&
        !page->contentType->toLower().contains("xml"))
        co_return std::nullopt;
    const QString html = decodePageText(page->bytes, page->contentType);
    const std::optional<PageMeta> meta = parseLinkPreview(html, page->finalUrl);
    if (!meta)
        co_return std::nullopt;
    LinkPreview preview;
    preview.url = url;
    preview.site = meta->site;
    preview.title = meta->title;
    preview.description = meta->description;
    // An empty result here is stored as it is, so the title and text survive a picture that is
    // missing, broken or too large.
    if (meta->image)
        preview.image = co_await fetchPreviewImage(client, *meta->image);
    co_return preview;
}

} // namespace kiveta
