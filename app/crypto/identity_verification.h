#pragma once
// Checking identity statements the server hands out (with members, pending removals and claimed
// key packages) against the signature and the pinned identities. The server is not trusted: a
// bad signature, another identity key or an older generation is a verdict, not an error.

#include "app/core/app_enums.h"
#include "app/crypto/group_record.h"
#include "app/crypto/identity_statement.h"
#include "app/crypto/trusted_identity_store.h"

#include <QCoro/QCoroTask>

namespace kiveta {

QCoro::Task<IdentityVerdict> checkIdentityStatement(QString deviceId, QByteArray deviceKey,
                                                    qint64 generation, QByteArray identityKey,
                                                    QByteArray signature, QString userId,
                                                    TrustedIdentity pinned, SignatureCheck verify);

// How far a member's leaf key is vouched for by its account.
QCoro::Task<MemberProof> verifyMemberProof(MemberRecord member, TrustedIdentity pinned,
                                           SignatureCheck verify);

// `settled` when the leaf still is the device key of the statement, `silent` without a statement,
// else the statement's verdict.
QCoro::Task<IdentityVerdict> pendingRemovalVerdict(MemberRecord member, TrustedIdentity pinned,
                                                   SignatureCheck verify);

} // namespace kiveta
