#pragma once
// The leaf keys of a group's members that live places and read receipts may trust: members whose
// key is in the local ratchet tree and whose proof is not broken.

#include "app/bridge/mls_client.h"
#include "app/crypto/groups_api.h"
#include "app/crypto/identity_statement.h"
#include "app/crypto/trusted_identity_store.h"

#include <QMap>

namespace kiveta {

// Device id to leaf key; fails when the tree or the group cannot be read.
QCoro::Task<QMap<QString, QByteArray>>
verifiedMemberKeys(GroupRecord group, const MlsClient &client, GroupsApi groupsApi,
                   const TrustedIdentityStore &identities, SignatureCheck verify);

} // namespace kiveta
