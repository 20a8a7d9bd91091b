'use strict';
// Accounts and sessions: kdf parameters, registration, sign-in, signed refresh, sign-out,
// e-mail confirmation and password change and reset.
const express = require('express');
const { hmacHex, newId, sha256Hex, verifyEd25519, decodeBase64 } = require('../crypto');
const { HttpError, bad, body, text, humanName, bytes, nowIso } = require('../http');

const REFRESH_TAG = 'kiveta-refresh-v1:';
const REPLAY_WINDOW_MS = 10 * 60 * 1000;
const USERNAME = /^[a-z][a-z0-9_]{2,31}$/;
const EMAIL = /^[^\s@]+@[^\s@]+$/;
const REQUEST_ID = /^[0-9a-f]{32}$/;
const DEFAULT_KDF = { memoryKiB: 65536, iterations: 3, parallelism: 1, length: 32 };
const FIFTEEN_MINUTES = 15 * 60 * 1000;
const HOUR = 3600 * 1000;

const badCredentials = () => new HttpError(401, 'bad_credentials', 'Неверный адрес или пароль');

function email(obj, key = 'email') {
  const value = text(obj, key, { max: 254, trim: true }).toLowerCase();
  if (!EMAIL.test(value)) throw bad(`"${key}" is not an e-mail address`);
  return value;
}

const authKeyOf = (obj, key) => Buffer.from(bytes(obj, key, { length: 32 }), 'base64');
const proofKeyOf = (obj) => bytes(obj, 'proofKey', { length: 32 });

function code(obj) {
  const value = text(obj, 'code', { min: 1, max: 16, trim: true });
  if (!/^\d{6}$/.test(value)) throw bad('"code" must be six digits');
  return value;
}

function refreshProofMessage(refreshToken, requestId) {
  return `${REFRESH_TAG}${sha256Hex(refreshToken)}:${requestId}`;
}

function authRoutes(ctx) {
  const { db, accounts, sessions, limiter } = ctx;
  const router = express.Router();
  const auth = sessions.middleware;

  function limitFailures(keys, limit, windowMs) {
    for (const key of keys) limiter.check(key, limit);
    return () => keys.forEach((key) => limiter.hit(key, Number.MAX_SAFE_INTEGER, windowMs));
  }

  router.post('/kdf-params', (req, res) => {
    const address = email(body(req));
    limiter.hit(`kdf|${address}`, 30, 60 * 1000);
    const account = accounts.byEmail(address);
    if (account) {
      res.json({
        salt: account.kdf_salt,
        algorithm: 'argon2id',
        memoryKiB: account.kdf_memory,
        iterations: account.kdf_iterations,
        parallelism: account.kdf_parallelism,
        length: account.kdf_length,
      });
      return;
    }
    const salt = Buffer.from(hmacHex(ctx.pepper, `kdf|${address}`), 'hex').subarray(0, 16).toString('base64');
    res.json({ salt, algorithm: 'argon2id', ...DEFAULT_KDF });
  });

  router.post('/register', async (req, res) => {
    const input = body(req);
    const address = email(input);
    const authKey = authKeyOf(input, 'authKey');
    const kdfSalt = bytes(input, 'kdfSalt', { length: 16 });
    const displayName = humanName(input, 'displayName');
    const username = text(input, 'username', { max: 32 });
    if (!USERNAME.test(username)) throw bad('"username" must match ^[a-z][a-z0-9_]{2,31}$');
    const proofKey = proofKeyOf(input);
    limiter.hit(`register|${req.ip}`, 500, HOUR);
    if (accounts.byEmail(address)) throw new HttpError(409, 'email_taken', 'Этот адрес уже занят');
    if (db.prepare('SELECT 1 FROM accounts WHERE username = ?').get(username)) {
      throw new HttpError(409, 'username_taken', 'Этот ник уже занят');
    }
    const { salt, hash, index } = await accounts.credentialFields(authKey);
    const id = newId();
    db.prepare(`INSERT INTO accounts (id, email, username, display_name, auth_salt, auth_hash, auth_index, kdf_salt,
      kdf_memory, kdf_iterations, kdf_parallelism, kdf_length, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`)
      .run(id, address, username, displayName, salt, hash, index, kdfSalt, DEFAULT_KDF.memoryKiB,
        DEFAULT_KDF.iterations, DEFAULT_KDF.parallelism, DEFAULT_KDF.length, nowIso());
    const account = db.prepare('SELECT * FROM accounts WHERE id = ?').get(id);
    accounts.issueCode(account, 'verify');
    res.status(201).json(sessions.issue(id, proofKey).record);
  });

  router.post('/login', async (req, res) => {
    const input = body(req);
    const address = email(input);
    const authKey = authKeyOf(input, 'authKey');
    const proofKey = proofKeyOf(input);
    const fail = limitFailures([`login|${address}`], 10, FIFTEEN_MINUTES);
    limiter.check(`login-ip|${req.ip}`, 200);
    const account = accounts.byEmail(address);
    if (!(await accounts.keyMatches(account, authKey))) {
      fail();
      limiter.hit(`login-ip|${req.ip}`, Number.MAX_SAFE_INTEGER, FIFTEEN_MINUTES);
      throw badCredentials();
    }
    limiter.clear(`login|${address}`);
    res.json(sessions.issue(account.id, proofKey).record);
  });

  router.post('/refresh', (req, res) => {
    const input = body(req);
    const refreshToken = text(input, 'refreshToken', { max: 256 });
    const requestId = text(input, 'requestId', { max: 32 });
    if (!REQUEST_ID.test(requestId)) throw bad('"requestId" must be 32 lower-case hex digits');
    const proof = decodeBase64(bytes(input, 'proof', { length: 64 }));
    const proofKey = proofKeyOf(input);
    let session = sessions.byRefresh(refreshToken);
    if (!session) {
      // A resend after a lost reply: same previous token and request id, newer pair still unused.
      const previous = sessions.byPrevRefresh(refreshToken);
      if (previous && previous.last_request_id === requestId && Date.now() - previous.last_refresh_at < REPLAY_WINDOW_MS) {
        session = previous;
      }
    }
    if (!session) throw sessions.unauthorized('unknown refresh token');
    if (session.state === 'replaced') throw sessions.unauthorized('this device was replaced by a newer one', 'device_replaced');
    if (session.state !== 'active' || session.refresh_expires <= Date.now()) throw sessions.unauthorized('session ended');
    const signed = verifyEd25519(Buffer.from(proofKey, 'base64'), refreshProofMessage(refreshToken, requestId), proof);
    if (!signed || (session.proof_key && session.proof_key !== proofKey)) {
      throw new HttpError(401, 'bad_proof', 'refresh proof does not verify');
    }
    res.json(sessions.rotateTokens(session, { prevRefreshHash: sha256Hex(refreshToken), requestId, proofKey }));
  });

  router.post('/logout', (req, res) => {
    const refreshToken = text(body(req), 'refreshToken', { max: 256 });
    const session = sessions.byRefresh(refreshToken) || sessions.byPrevRefresh(refreshToken);
    if (session) sessions.close(session.id, 'logout');
    res.json({ ok: true });
  });

  router.get('/envelope', auth, (req, res) => {
    const { envelope, identity_public_key: identityPublicKey } = req.auth.account;
    res.json({ ...(envelope ? { envelope } : {}), ...(identityPublicKey ? { identityPublicKey } : {}) });
  });

  router.put('/envelope', auth, (req, res) => {
    const input = body(req);
    const envelope = bytes(input, 'envelope', { max: 4096 });
    const identityPublicKey = bytes(input, 'identityPublicKey', { length: 32 });
    const changed = db.prepare('UPDATE accounts SET envelope = ?, identity_public_key = ? WHERE id = ? AND envelope IS NULL')
      .run(envelope, identityPublicKey, req.auth.accountId).changes;
    if (!changed) throw new HttpError(409, 'envelope_exists', 'the account already has a key envelope');
    res.json({ ok: true });
  });

  router.post('/envelope/rewrap', auth, async (req, res) => {
    const input = body(req);
    const envelope = bytes(input, 'envelope', { max: 4096 });
    const expected = bytes(input, 'expectedEnvelope', { max: 4096 });
    const identityPublicKey = bytes(input, 'identityPublicKey', { length: 32 });
    const currentAuthKey = authKeyOf(input, 'currentAuthKey');
    const fail = limitFailures([`key|${req.auth.accountId}`], 10, FIFTEEN_MINUTES);
    if (!(await accounts.keyMatches(req.auth.account, currentAuthKey))) {
      fail();
      throw badCredentials();
    }
    const changed = db.prepare('UPDATE accounts SET envelope = ?, identity_public_key = ? WHERE id = ? AND envelope = ?')
      .run(envelope, identityPublicKey, req.auth.accountId, expected).changes;
    if (!changed) throw new HttpError(409, 'envelope_changed', 'the stored envelope is not the expected one');
    res.json({ ok: true });
  });

  router.post('/password/change', async (req, res) => {
    const input = body(req);
    const proofKey = proofKeyOf(input);
    const authKey = authKeyOf(input, 'authKey');
    const currentAuthKey = authKeyOf(input, 'currentAuthKey');
    const envelope = bytes(input, 'envelope', { max: 4096, optional: true });
    const identityPublicKey = bytes(input, 'identityPublicKey', { length: 32, optional: true });
    const bearer = sessions.optionalBearer(req);
    const fail = limitFailures([`pwchange|${req.ip}`], 50, FIFTEEN_MINUTES);
    const account = await accounts.findByKey(currentAuthKey, bearer ? bearer.account_id : null);
    if (!account) {
      fail();
      throw badCredentials();
    }
    await accounts.replaceKey(account.id, authKey);
    if (envelope) {
      db.prepare('UPDATE accounts SET envelope = ?, identity_public_key = COALESCE(?, identity_public_key) WHERE id = ?')
        .run(envelope, identityPublicKey ?? null, account.id);
    } else {
      ctx.archive.forgetSealedData(account.id);
    }
    if (bearer) sessions.close(bearer.id, 'password_changed');
    res.json(sessions.issue(account.id, proofKey).record);
  });

  router.post('/password/forgot', (req, res) => {
    const address = email(body(req));
    limiter.hit(`forgot|${address}`, 3, HOUR);
    const account = accounts.byEmail(address);
    if (account) accounts.issueCode(account, 'reset');
    res.json({ ok: true });
  });

  router.post('/password/reset', async (req, res) => {
    const input = body(req);
    const address = email(input);
    const resetCode = code(input);
    const authKey = authKeyOf(input, 'authKey');
    const proofKey = proofKeyOf(input);
    limiter.hit(`reset|${address}`, 10, FIFTEEN_MINUTES);
    const account = accounts.byEmail(address);
    if (!account) throw new HttpError(401, 'bad_code', 'code does not match');
    accounts.takeCode(account.id, 'reset', resetCode);
    await accounts.replaceKey(account.id, authKey);
    ctx.archive.forgetSealedData(account.id);
    db.prepare('UPDATE accounts SET email_verified = 1 WHERE id = ?').run(account.id);
    sessions.closeAccount(account.id, 'reset');
    res.json(sessions.issue(account.id, proofKey).record);
  });

  router.post('/email/verify', auth, (req, res) => {
    const verifyCode = code(body(req));
    if (req.auth.account.email_verified) throw new HttpError(409, 'already_verified', 'Адрес уже подтверждён');
    limiter.hit(`verify|${req.auth.accountId}`, 10, FIFTEEN_MINUTES);
    accounts.takeCode(req.auth.accountId, 'verify', verifyCode);
    db.prepare('UPDATE accounts SET email_verified = 1 WHERE id = ?').run(req.auth.accountId);
    res.json({ ok: true });
  });

  router.post('/email/resend', auth, (req, res) => {
    if (req.auth.account.email_verified) throw new HttpError(409, 'already_verified', 'Адрес уже подтверждён');
    limiter.hit(`resend|${req.auth.accountId}`, 1, 60 * 1000);
    accounts.issueCode(req.auth.account, 'verify');
    res.json({ ok: true });
  });

  router.post('/email/change', auth, async (req, res) => {
    const input = body(req);
    if ('password' in input) throw bad('send the derived "authKey", never a password');
    const address = email(input);
    const authKey = authKeyOf(input, 'authKey');
    const fail = limitFailures([`key|${req.auth.accountId}`], 10, FIFTEEN_MINUTES);
    if (!(await accounts.keyMatches(req.auth.account, authKey))) {
      fail();
      throw badCredentials();
    }
    if (req.auth.account.email_verified) throw new HttpError(403, 'already_verified', 'Адрес уже подтверждён');
    const owner = accounts.byEmail(address);
    if (owner && owner.id !== req.auth.accountId) throw new HttpError(409, 'email_taken', 'Этот адрес занят другим аккаунтом');
    db.prepare('UPDATE accounts SET email = ? WHERE id = ?').run(address, req.auth.accountId);
    accounts.issueCode({ ...req.auth.account, email: address }, 'verify');
    res.json({ ok: true });
  });

  return router;
}

module.exports = { authRoutes };
