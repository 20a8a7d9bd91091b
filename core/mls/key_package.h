// Key packages and leaf nodes (RFC 9420 §7.2, §7.3, §10): creation, signatures and the checks
// a received one must pass. A KeyPackage decoded from the network becomes a VerifiedKeyPackage
// only through verifyKeyPackage.
#pragma once

#include "bytes.h"
#include "cipher_suite.h"
#include "messages.h"

#include <optional>

namespace kiveta::mls {

class RatchetTree;

namespace extension_type {
// The last-resort marker of the MLS extensions draft: the package may be used more than once.
constexpr std::uint16_t kLastResort = 0x000a;
} // namespace extension_type

class VerifiedKeyPackage
{
public:
    const KeyPackage &keyPackage() const { return m_keyPackage; }
    const CipherSuite &suite() const { return CipherSuite::get(m_keyPackage.cipherSuite); }

private:
    explicit VerifiedKeyPackage(KeyPackage kp)
        : m_keyPackage(std::move(kp))
    {}
    friend std::vector<VerifiedKeyPackage> verifyKeyPackages(const std::vector<KeyPackage> &kps,
                                                             std::optional<std::uint64_t> now);
    KeyPackage m_keyPackage;
};

// Signature, version, suite, leaf source and (when `now` is given, seconds since 1970) lifetime.
VerifiedKeyPackage verifyKeyPackage(const KeyPackage &kp, std::optional<std::uint64_t> now);

// verifyKeyPackage for many packages at once.
std::vector<VerifiedKeyPackage> verifyKeyPackages(const std::vector<KeyPackage> &kps,
                                                  std::optional<std::uint64_t> now);

Bytes keyPackageRef(const CipherSuite &suite, const KeyPackage &kp);

void signLeafNode(const CipherSuite &suite, LeafNode &leaf, const Bytes &signaturePrivate,
                  const Bytes &groupId, std::uint32_t leafIndex);
bool leafSignatureValid(const CipherSuite &suite, const LeafNode &leaf, const Bytes &groupId,
                        std::uint32_t leafIndex);

// RFC 9420 §7.3 checks of a leaf node that is to enter the tree at `leafIndex`: signature
// (unless the caller verified it already), source, capabilities, required capabilities of the
// group and unique keys.
void validateLeafNode(const CipherSuite &suite, const RatchetTree &tree, const LeafNode &leaf,
                      LeafNodeSource source, const Bytes &groupId, std::uint32_t leafIndex,
                      const std::vector<Extension> &groupExtensions,
                      bool signatureVerified = false);

struct KeyPackageBundle
{
    KeyPackage keyPackage;
    Bytes initPrivate;
    Bytes encryptionPrivate;
};

Capabilities defaultCapabilities();

KeyPackageBundle createKeyPackage(const CipherSuite &suite, const Bytes &signaturePrivate,
                                  const Credential &credential, const Lifetime &lifetime,
                                  bool lastResort);

} // namespace kiveta::mls
