#pragma once
// The code a computer shows for linking: "kiveta-link:1:<link id>:<fingerprint>", where the
// fingerprint is the SHA-256 of the computer's signature key in unpadded URL-safe base64. The
// phone checks the fingerprint against the device the server names for the link.

#include <QByteArray>
#include <QString>

#include <optional>

namespace kiveta {

struct DeviceLinkCode
{
    QString linkId;
    QString fingerprint;
    QString toText() const;
    bool operator==(const DeviceLinkCode &) const = default;
};

// None unless the text is the prefix and exactly two non-empty fields.
std::optional<DeviceLinkCode> parseLinkCode(const QString &text);
QString deviceFingerprint(const QByteArray &signaturePublicKey);

} // namespace kiveta
