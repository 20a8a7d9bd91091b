'use strict';
// Account credentials: the derived authentication key is stored only as a salted scrypt hash,
// plus a keyed digest that finds the account when a request carries no e-mail.
const { newSecretHash, secretMatches, hmacHex, sha256Hex, sixDigitCode, equalText } = require('./crypto');

// Unknown accounts cost the same hash as known ones, so timing does not tell them apart.
const DUMMY = { salt: Buffer.alloc(16), hash: Buffer.alloc(32) };
const { HttpError } = require('./http');

const CODE_RULES = {
  verify: { ttlMs: 24 * 3600 * 1000 },
  reset: { ttlMs: 3600 * 1000 },
};
const MAX_CODE_ATTEMPTS = 5;

function createAccounts(ctx) {
  const { db } = ctx;
  const byEmail = db.prepare('SELECT * FROM accounts WHERE email = ?');
  const byIndex = db.prepare('SELECT * FROM accounts WHERE auth_index = ?');
  const byId = db.prepare('SELECT * FROM accounts WHERE id = ?');
  const setAuth = db.prepare('UPDATE accounts SET auth_salt = ?, auth_hash = ?, auth_index = ? WHERE id = ?');
  const putCode = db.prepare(`INSERT INTO codes (account_id, kind, code_hash, expires_at, attempts) VALUES (?, ?, ?, ?, 0)
    ON CONFLICT (account_id, kind) DO UPDATE SET code_hash = excluded.code_hash, expires_at = excluded.expires_at, attempts = 0`);
  const getCode = db.prepare('SELECT * FROM codes WHERE account_id = ? AND kind = ?');
  const countAttempt = db.prepare('UPDATE codes SET attempts = attempts + 1 WHERE account_id = ? AND kind = ?');
  const dropCode = db.prepare('DELETE FROM codes WHERE account_id = ? AND kind = ?');

  const authIndex = (authKey) => hmacHex(ctx.pepper, Buffer.concat([Buffer.from('auth|'), authKey]));

  async function credentialFields(authKey) {
    const { salt, hash } = await newSecretHash(authKey);
    return { salt, hash, index: authIndex(authKey) };
  }

  async function keyMatches(account, authKey) {
    if (!account) {
      await secretMatches(authKey, DUMMY.salt, DUMMY.hash);
      return false;
    }
    return secretMatches(authKey, account.auth_salt, account.auth_hash);
  }

  async function replaceKey(accountId, authKey) {
    const { salt, hash, index } = await credentialFields(authKey);
    setAuth.run(salt, hash, index, accountId);
  }

  // The account whose current key this is, or null; a bearer's account narrows the search.
  async function findByKey(authKey, accountId = null) {
    const candidates = accountId
      ? [byId.get(accountId)]
      : byIndex.all(authIndex(authKey));
    const matching = [];
    for (const account of candidates) if (await keyMatches(account, authKey)) matching.push(account);
    return matching.length === 1 ? matching[0] : null;
  }

  function issueCode(account, kind, to = account.email) {
    const code = sixDigitCode();
    putCode.run(account.id, kind, sha256Hex(code), Date.now() + CODE_RULES[kind].ttlMs);
    ctx.mail.send(to, kind, code);
  }

  // Spends a code: wrong codes count towards the limit, after which the code is gone.
  function takeCode(accountId, kind, code) {
    const row = getCode.get(accountId, kind);
    if (!row || row.expires_at <= Date.now() || row.attempts >= MAX_CODE_ATTEMPTS) {
      throw new HttpError(401, 'bad_code', 'code does not match');
    }
    if (!equalText(row.code_hash, sha256Hex(code))) {
      countAttempt.run(accountId, kind);
      if (row.attempts + 1 >= MAX_CODE_ATTEMPTS) dropCode.run(accountId, kind);
      throw new HttpError(401, 'bad_code', 'code does not match');
    }
    dropCode.run(accountId, kind);
  }

  return {
    byEmail: (email) => byEmail.get(email),
    credentialFields,
    keyMatches,
    replaceKey,
    findByKey,
    issueCode,
    takeCode,
  };
}

module.exports = { createAccounts };
