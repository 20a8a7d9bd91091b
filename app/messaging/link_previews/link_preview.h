#pragma once
// Links in a message text and the preview card of the first web link: the page is fetched with
// the preview client, only its head is read as text (nothing of the page runs), and the card's
// picture is shrunk to fit the payload.

#include "app/core/network_module.h"
#include "app/model/payload_kinds.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace kiveta {

inline constexpr qint64 kPageByteCap = 512 * 1024;
inline constexpr qint64 kImageByteCap = 4 * 1024 * 1024;
inline constexpr qsizetype kPreviewImageMaxBytes = 16384;

struct LinkSegment
{
    QString text;
    std::optional<QUrl> url; // none for plain text

    bool operator==(const LinkSegment &) const = default;
};

struct PageMeta
{
    QString title;
    QString description;
    QString site;
    std::optional<QUrl> image;
};

// Cuts the text into plain and link pieces that join back into the text.
QList<LinkSegment> extractLinks(const QString &text);
// Drops trailing punctuation and an unbalanced closing parenthesis from a found link.
QString trimLinkEnd(QString link);
// The first http or https link; the application's own links are never previewed.
std::optional<QUrl> firstPreviewLink(const QString &text);

QCoro::Task<std::optional<LinkPreview>> fetchLinkPreview(net::PreviewFetcher &client, QUrl url);
QCoro::Task<std::optional<QByteArray>> fetchPreviewImage(net::PreviewFetcher &client, QUrl url);

QString decodePageText(const QByteArray &bytes, const std::optional<QByteArray> &contentType);
std::optional<PageMeta> parseLinkPreview(const QString &html, const QUrl &pageUrl);
QString decodeEntities(const QString &text);
QString cutAtWord(const QString &text, qsizetype limit);

} // namespace kiveta
