'use strict';
// Device rows, the device object, and the identity statement the account key signs.
const { verifyEd25519, decodeBase64 } = require('./crypto');
const { HttpError, conflict } = require('./http');

const IDENTITY_TAG = 'kiveta-identity-v1';

function deviceView(row, { replacedPrevious = false } = {}) {
  return {
    id: row.id,
    deviceName: row.name,
    signaturePublicKey: row.signature_public_key,
    kind: row.kind,
    linked: row.linked === 1,
    replacedPrevious,
    identityAnnounced: row.identity_announced === 1,
    ...(row.identity_generation != null
      ? { identityGeneration: row.identity_generation, accountGeneration: row.identity_generation }
      : {}),
  };
}

function identityStatement(accountId, device, generation) {
  return [IDENTITY_TAG, accountId, device.id, device.signature_public_key, String(generation)].join('|');
}

// Checks a statement signed by the account identity key; refuses a missing key or a bad signature.
function checkStatement(account, device, signature, generation) {
  if (!account.identity_public_key) throw conflict('no_identity', 'the account has no identity key yet');
  const ok = verifyEd25519(decodeBase64(account.identity_public_key), identityStatement(account.id, device, generation),
    decodeBase64(signature));
  if (!ok) throw new HttpError(422, 'bad_signature', 'identity statement does not verify');
}

function recordStatement(db, deviceId, signature, generation, extra = '') {
  db.prepare(`UPDATE devices SET identity_signature = ?, identity_generation = ?, identity_announced = 1${extra} WHERE id = ?`)
    .run(signature, generation, deviceId);
  return db.prepare('SELECT * FROM devices WHERE id = ?').get(deviceId);
}

module.exports = { deviceView, checkStatement, recordStatement };
