/*
 * Moves attachment bytes by PUT and GET between local files or devices and storage URLs, checking
 * each URL before anything is sent. An upload streams a device and turns the finished reply into
 * success or an HttpFailure. A download appends to a part file whose size is the only resume
 * state: that size becomes the Range offset, the reply's status decides whether its bytes are
 * written or kept as an error text, and the final size is compared with the announced one. In both
 * directions a Watchdog aborts a stalled reply, and the waiting coroutine reads its flag
 * afterwards.
 */
#include "app/messaging/attachments/attachment_transfer.h"

#include "app/server/api_base.h"
#include "app/server/api_failure.h"

#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace kiveta {

namespace {

// Cap on how much of a refused reply's body goes into the failure, so that a huge error page does
// not fill memory.
constexpr qsizetype kMaxErrorBody = 64 * 1024;

// Keeps scheme, host and an explicit port, so that two origins can be compared with ==. An http
// URL without a port and one with port 80 give the same origin, whatever their paths.
QUrl originOf(const QUrl &url)
{
    QUrl origin;
    origin.setScheme(url.scheme().toLower());
    origin.setHost(url.host().toLower());
    origin.setPort(url.port(url.scheme() == QStringLiteral("https") ? 443 : 80));
    return origin;
}

// Diagnostics name the route only: the query holds the URL's signature.
HttpRequest describedRequest(QByteArray method, const QUrl &url)
{
    HttpRequest request;
    request.method = std::move(method);
    request.path = url.path();
    return request;
}

HttpReply replyOf(int status, QByteArray body)
{
    HttpReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

// Aborts the reply when neither the connection nor any progress shows up in time.
class Watchdog
{
public:
    // The timer has two limits: 10 seconds until the first sign of life, then 30 seconds restarted
    // by each further one, so a slow transfer may last as long as it keeps moving. The reply must
    // outlive the watchdog, because the timeout aborts it through a reference.
    explicit Watchdog(net::Reply &reply)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this, &reply] {
            // Set before the abort, so the flag is already true if the abort resumes the waiting
            // coroutine at once.
            m_fired = true;
            reply.abort();
        });
        const auto progressed = [this] { m_timer.start(AttachmentTransfer::kProgressTimeout); };
        reply.onMetaData(progressed);
        reply.onUploadProgress([progressed](qint64) { progressed(); });
        reply.onDownloadProgress([progressed](qint64) { progressed(); });
        m_timer.start(AttachmentTransfer::kConnectTimeout);
    }
    ~Watchdog() { m_timer.stop(); }
    bool fired() const { return m_fired; }

private:
    QTimer m_timer;
    bool m_fired = false;
};

// Redirects are not followed and no cookie goes along: the URL's signature is the credential.
net::Request storageRequest(QByteArray method, const QUrl &url)
{
    net::Request request;
    request.method = std::move(method);
    request.url = url;
    // Byte counts and ranges refer to the stored bytes, never to a compressed form of them.
    request.headers = {{"Accept-Encoding", "identity"}};
    return request;
}

// "bytes <first>-<last>/<total>" of a 206 reply.
struct ContentRange
{
    qint64 first = -1;
    qint64 total = -1;
};

// Gives nothing for a header of another shape. "bytes 1000-4999/5000" yields first 1000 and total
// 5000; with "*" as the total, total stays -1 for unknown. The last position is matched but not
// kept.
std::optional<ContentRange> parseContentRange(const QByteArray &header)
{
    static const QRegularExpression pattern(QStringLiteral("^bytes (\\d+)-(\\d+)/(\\d+|\\*)$"));
    const auto match = pattern.match(QString::fromLatin1(header.trimmed()));
    if (!match.hasMatch())
        return std::nullopt;
    ContentRange range;
    range.first = match.captured(1).toLongLong();
    if (match.captured(3) != QStringLiteral("*"))
        range.total = match.captured(3).toLongLong();
    return range;
}

} // namespace

std::optional<QUrl> loopbackHttpOrigin(const QUrl &baseUrl)
{
    if (baseUrl.scheme() != QStringLiteral("http") || !isLoopbackHost(baseUrl.host()))
        return std::nullopt;
    return originOf(baseUrl);
}

AttachmentTransfer::AttachmentTransfer(std::optional<QUrl> plainLoopbackOrigin)
{
    // Filtered here even if the caller already did so: anything but a loopback http URL leaves
    // m_plainOrigin empty, and then accepts() refuses all plain http.
    if (plainLoopbackOrigin)
        m_plainOrigin = loopbackHttpOrigin(*plainLoopbackOrigin);
}

net::HttpAccess &AttachmentTransfer::network()
{
    if (!m_network)
        m_network = net::networkModule().newHttpAccess();
    return *m_network;
}

bool AttachmentTransfer::accepts(const QUrl &url) const
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QStringLiteral("https"))
        return true;
    // Scheme, host and port must all match: with an allowed origin on port 9000, the same host on
    // port 9001 is refused.
    return url.scheme() == QStringLiteral("http") && m_plainOrigin &&
           originOf(url) == *m_plainOrigin;
}

QCoro::Task<void> AttachmentTransfer::upload(QUrl url, QString file)
{
    if (!accepts(url))
        throw unexpectedFormatError();
    // Lives in this coroutine's frame until the awaited upload is over, as the device overload
    // requires of its body.
    QFile body(file);
    if (!body.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the attachment file");
    const qint64 size = body.size();
    co_await upload(std::move(url), body, size);
}

QCoro::Task<void> AttachmentTransfer::upload(QUrl url, QIODevice &body, qint64 size)
{
    if (!accepts(url))
        throw unexpectedFormatError();
    net::Request request = storageRequest("PUT", url);
    request.headers.emplaceBack("Content-Type", "application/octet-stream");
    // A body still being written is sent as it grows, never collected in memory first.
    request.bodyDevice = &body;
    request.bodySize = size;
    const std::unique_ptr<net::Reply> reply = network().send(request);
    net::Reply *raw = reply.get();
    Watchdog watchdog(*raw);
    co_await net::ReplyFinished(*raw);

    const int status = raw->status();
    // Asked first, so that a reply the watchdog aborted counts as a timeout whatever status it
    // holds.
    if (watchdog.fired())
        throw HttpFailure(HttpFailure::Kind::timeout, describedRequest("PUT", url));
    if (status == 0)
        throw HttpFailure(HttpFailure::Kind::connection, describedRequest("PUT", url));
    // A redirect such as 302 ends up here too, since it is not followed.
    if (status < 200 || status > 299)
        throw HttpFailure(HttpFailure::Kind::status, describedRequest("PUT", url),
                          replyOf(status, raw->read(kMaxErrorBody)));
}

QCoro::Task<void> AttachmentTransfer::download(QUrl url, QString partFile, PartProgress progress)
{
    if (!accepts(url))
        throw unexpectedFormatError();
    // A part the server can no longer continue (416) is dropped and fetched once from the start.
    const bool complete = co_await downloadOnce(url, partFile, progress);
    if (!complete)
        co_await downloadOnce(url, partFile, progress);
}

QCoro::Task<bool> AttachmentTransfer::downloadOnce(QUrl url, QString partFile,
                                                   PartProgress progress)
{
    QFile part(partFile);
    // ReadWrite creates a missing file and keeps the content of an existing one. With 1000 bytes
    // on disk the request below asks for "bytes=1000-"; an empty part sends no Range.
    if (!part.open(QIODevice::ReadWrite))
        throw std::runtime_error("cannot write the attachment file");
    const qint64 offset = part.size();
    part.seek(offset);

    net::Request request = storageRequest("GET", url);
    if (offset > 0)
        request.headers.emplaceBack("Range", "bytes=" + QByteArray::number(offset) + "-");
    request.readBufferBytes = kReadBufferBytes;
    const std::unique_ptr<net::Reply> reply = network().send(request);
    net::Reply *raw = reply.get();

    // undecided lasts until a status is seen, writing appends to the part, refused collects the
    // error body, and broken is a 206 that does not start at the part's end.
    enum class Mode { undecided, writing, refused, broken };
    Mode mode = Mode::undecided;
    qint64 expectedSize = -1;
    QByteArray errorBody;
    bool writeFailed = false;
    // Runs on readyRead and once more after the reply has finished. The first call that sees a
    // status fixes the mode, before any byte reaches the file.
    const auto take = [&] {
        if (mode == Mode::undecided) {
            const int status = raw->status();
            if (status == 206) {
                const auto range = parseContentRange(raw->header("Content-Range"));
                // Bytes from another position would corrupt the part: with 1000 on disk, a range
                // starting at 0 is broken. The size to expect is the range's total, 5000 in "bytes
                // 1000-4999/5000", not the 4000 bytes of this reply.
                mode = range && range->first == offset ? Mode::writing : Mode::broken;
                if (range)
                    expectedSize = range->total;
            } else if (status == 200) {
                // The server sent the whole body instead of the range: start the part again.
                part.resize(0);
                part.seek(0);
                mode = Mode::writing;
                // A missing or unparsable length leaves expectedSize at -1, which turns off the
                // final size check.
                bool known = false;
                const qint64 length = raw->header("Content-Length").trimmed().toLongLong(&known);
                if (known)
                    expectedSize = length;
            } else if (status != 0) {
                mode = Mode::refused;
            }
        }
        const QByteArray data = raw->readAll();
        if (mode == Mode::writing) {
            // Flushed before progress is told, so that the reported position counts bytes that
            // have left QFile's buffer.
            if (part.write(data) != data.size() || !part.flush()) {
                writeFailed = true;
                raw->abort();
            } else if (progress && !data.isEmpty()) {
                progress(part.pos(), expectedSize);
            }
        } else if (mode == Mode::refused) {
            // With 60 KiB kept, only 4 KiB of the next 10 KiB are added; the rest is read and
            // dropped.
            errorBody += data.left(kMaxErrorBody - errorBody.size());
        } else if (mode == Mode::broken) {
            raw->abort();
        }
    };
    raw->onReadyRead(take);
    Watchdog watchdog(*raw);
    co_await net::ReplyFinished(*raw);
    // Picks up bytes still unread at the end, and sets the mode if no earlier call did, as for a
    // reply without a body.
    take();
    part.close();

    const int status = raw->status();
    // Comes before the connection check, so that the abort after a failed write is not reported as
    // a lost connection.
    if (writeFailed)
        throw std::runtime_error("cannot write the attachment file");
    // Nothing here can be resumed. A 416 at offset 0 fails outright, since starting from the
    // beginning is what was just tried.
    if (mode == Mode::broken || (status == 416 && offset == 0)) {
        part.remove();
        throw HttpFailure(HttpFailure::Kind::other, describedRequest("GET", url));
    }
    if (status == 416) {
        part.remove();
        co_return false;
    }
    if (watchdog.fired())
        throw HttpFailure(HttpFailure::Kind::timeout, describedRequest("GET", url));
    // The part stays on disk for the next attempt to resume. The reply's failure counts only while
    // writing, so a refusal is still reported with its status.
    if (status == 0 || (mode == Mode::writing && raw->failure() != net::Failure::none))
        throw HttpFailure(HttpFailure::Kind::connection, describedRequest("GET", url));
    if (mode != Mode::writing)
        throw HttpFailure(HttpFailure::Kind::status, describedRequest("GET", url),
                          replyOf(status, errorBody));
    // With an unknown total the check is skipped, and a reply that ended without a failure counts
    // as whole.
    if (expectedSize >= 0 && part.size() != expectedSize) {
        // Shorter is an interrupted reply to continue; longer cannot be this file.
        if (part.size() > expectedSize)
            part.remove();
        throw HttpFailure(HttpFailure::Kind::connection, describedRequest("GET", url));
    }
    co_return true;
}

} // namespace kiveta
