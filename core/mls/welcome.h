// Welcome messages (RFC 9420 §12.4.3.1): the encrypted GroupSecrets per new member and the
// GroupInfo encrypted under the welcome secret.
#pragma once

#include "bytes.h"
#include "cipher_suite.h"
#include "messages.h"

#include <optional>

namespace kiveta::mls {

class WelcomeProtection
{
public:
    struct Recipient
    {
        Bytes keyPackageRef;
        Bytes initKey;
        GroupSecrets secrets;
    };
    static Welcome seal(const CipherSuite &suite, const GroupInfo &info, const Bytes &joinerSecret,
                        const Bytes &pskSecret, const std::vector<Recipient> &recipients);

    // The secrets addressed to `keyPackageRef`, or none when the welcome has none for it.
    static std::optional<GroupSecrets> openSecrets(const CipherSuite &suite, const Welcome &welcome,
                                                   const Bytes &keyPackageRef,
                                                   const Bytes &initPrivate);
    static GroupInfo openGroupInfo(const CipherSuite &suite, const Welcome &welcome,
                                   const Bytes &joinerSecret, const Bytes &pskSecret);

    static void signGroupInfo(const CipherSuite &suite, GroupInfo &info,
                              const Bytes &signaturePrivate);
    static bool groupInfoSignatureValid(const CipherSuite &suite, const GroupInfo &info,
                                        const Bytes &signaturePublic);
};

} // namespace kiveta::mls
