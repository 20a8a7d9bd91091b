/*
 * Writes and reads the text of a link code; toText and parseLinkCode are inverses as long as both
 * fields are non-empty and hold no colon.
 */
#include "app/crypto/device_link_code.h"

#include <QCryptographicHash>
#include <QStringList>

namespace kiveta {

namespace {
const QString kPrefix = QStringLiteral("kiveta-link:1:");
} // namespace

QString DeviceLinkCode::toText() const
{
    return kPrefix + linkId + QLatin1Char(':') + fingerprint;
}

std::optional<DeviceLinkCode> parseLinkCode(const QString &text)
{
    if (!text.startsWith(kPrefix))
        return std::nullopt;
    // split keeps empty parts, so a rest of "abc:" still counts as two fields and only the isEmpty
    // checks refuse it.
    const QStringList fields = text.mid(kPrefix.size()).split(QLatin1Char(':'));
    if (fields.size() != 2 || fields[0].isEmpty() || fields[1].isEmpty())
        return std::nullopt;
    return DeviceLinkCode{fields[0], fields[1]};
}

QString deviceFingerprint(const QByteArray &signaturePublicKey)
{
    // This alphabet has no colon, so a fingerprint cannot break into two fields when parsed.
    return QString::fromLatin1(
        QCryptographicHash::hash(signaturePublicKey, QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace kiveta
