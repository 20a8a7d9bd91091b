// The epoch key schedule of RFC 9420 §8: from the previous init secret, the commit secret and
// the PSK secret to the secrets of one epoch; the exporter and the combination of PSKs.
#pragma once

#include "bytes.h"
#include "cipher_suite.h"
#include "codec.h"
#include "messages.h"

#include <utility>
#include <vector>

namespace kiveta::mls {

struct EpochSecrets
{
    Bytes joinerSecret;
    Bytes welcomeSecret;
    Bytes epochSecret;
    Bytes senderDataSecret;
    Bytes encryptionSecret;
    Bytes exporterSecret;
    Bytes externalSecret;
    Bytes confirmationKey;
    Bytes membershipKey;
    Bytes resumptionPsk;
    Bytes epochAuthenticator;
    Bytes initSecret;
};

struct ExternalPsk
{
    PreSharedKeyId id;
    Bytes secret;
};

class KeySchedule
{
public:
    static EpochSecrets fromInit(const CipherSuite &suite, const Bytes &initSecret,
                                 const Bytes &commitSecret, const Bytes &pskSecret,
                                 const Bytes &groupContext);
    static EpochSecrets fromJoiner(const CipherSuite &suite, const Bytes &joinerSecret,
                                   const Bytes &pskSecret, const Bytes &groupContext);
    static Bytes welcomeSecret(const CipherSuite &suite, const Bytes &joinerSecret,
                               const Bytes &pskSecret);
    static Bytes exporter(const CipherSuite &suite, const Bytes &exporterSecret,
                          std::string_view label, const Bytes &context, std::size_t length);
    static Bytes pskSecret(const CipherSuite &suite, const std::vector<ExternalPsk> &psks);
    static Bytes externalPublicKey(const CipherSuite &suite, const Bytes &externalSecret);
};

} // namespace kiveta::mls
