'use strict';
// Session tokens: random, stored as SHA-256 digests; bearer authentication for the routes.
const { newId, newToken, sha256Hex } = require('./crypto');
const { HttpError, nowIso } = require('./http');

const REFRESH_TTL_MS = 60 * 24 * 3600 * 1000;
const CACHE_MS = 1000;
const CACHE_MAX = 10000;

const unauthorized = (message = 'unauthorized', code = 'unauthorized') => new HttpError(401, code, message);

function createSessions(ctx) {
  const { db } = ctx;
  const insert = db.prepare(`INSERT INTO sessions (id, account_id, access_hash, access_expires, refresh_hash,
    refresh_expires, proof_key, device_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`);
  const byAccess = db.prepare('SELECT * FROM sessions WHERE access_hash = ?');
  const byRefresh = db.prepare('SELECT * FROM sessions WHERE refresh_hash = ?');
  const byPrevRefresh = db.prepare('SELECT * FROM sessions WHERE prev_refresh_hash = ?');
  const rotate = db.prepare(`UPDATE sessions SET access_hash = ?, access_expires = ?, refresh_hash = ?,
    refresh_expires = ?, prev_refresh_hash = ?, last_request_id = ?, last_refresh_at = ?, proof_key = ?
    WHERE id = ?`);
  const setState = db.prepare("UPDATE sessions SET state = ? WHERE id = ? AND state = 'active'");
  const accountSessions = db.prepare("SELECT id FROM sessions WHERE account_id = ? AND state = 'active'");
  const deviceSessions = db.prepare("SELECT id FROM sessions WHERE device_id = ? AND state = 'active'");
  const bindDevice = db.prepare('UPDATE sessions SET device_id = ? WHERE id = ?');
  const accountRow = db.prepare('SELECT * FROM accounts WHERE id = ?');

  // Sessions by access token digest, kept for a moment since a busy client sends many requests a
  // second. Every change of a session row clears them all (changed()), so a closed, rotated or
  // rebound session is never served from here.
  const cache = new Map();
  function byAccessCached(hash) {
    const now = Date.now();
    const hit = cache.get(hash);
    if (hit && hit.until > now) return hit.session;
    const session = byAccess.get(hash);
    if (cache.size >= CACHE_MAX) cache.clear();
    if (session) cache.set(hash, { session: Object.freeze(session), until: now + CACHE_MS });
    return session;
  }
  const changed = () => cache.clear();

  function issue(accountId, proofKey, deviceId = null) {
    const accessToken = newToken();
    const refreshToken = newToken();
    const id = newId();
    const now = Date.now();
    insert.run(id, accountId, sha256Hex(accessToken), now + ctx.config.accessTtlMs, sha256Hex(refreshToken),
      now + REFRESH_TTL_MS, proofKey, deviceId, nowIso());
    return { id, record: { accessToken, refreshToken, userId: accountId } };
  }

  // Rotates both tokens of a session; returns the new session record.
  function rotateTokens(session, { prevRefreshHash, requestId, proofKey }) {
    const accessToken = newToken();
    const refreshToken = newToken();
    const now = Date.now();
    rotate.run(sha256Hex(accessToken), now + ctx.config.accessTtlMs, sha256Hex(refreshToken), now + REFRESH_TTL_MS,
      prevRefreshHash, requestId, now, proofKey, session.id);
    changed();
    ctx.realtime.sessionRenewed(session.id);
    return { accessToken, refreshToken, userId: session.account_id };
  }

  function close(sessionId, reason, state = 'closed') {
    if (setState.run(state, sessionId).changes === 0) return;
    changed();
    ctx.realtime.closeSession(sessionId, reason);
  }

  function closeAccount(accountId, reason, exceptId = null) {
    for (const { id } of accountSessions.all(accountId)) if (id !== exceptId) close(id, reason);
  }

  function closeDevice(deviceId, reason, state, exceptId = null) {
    for (const { id } of deviceSessions.all(deviceId)) if (id !== exceptId) close(id, reason, state);
  }

  function checkLive(state, expires) {
    if (state === 'replaced') throw unauthorized('this device was replaced by a newer one', 'device_replaced');
    if (state !== 'active') throw unauthorized();
    if (expires <= Date.now()) throw unauthorized('access token expired', 'token_expired');
  }

  // Resolves a bearer or socket token to its live session, or throws 401.
  function resolveAccess(token) {
    if (typeof token !== 'string' || token.length === 0 || token.length > 256) throw unauthorized();
    const session = byAccessCached(sha256Hex(token));
    if (!session) throw unauthorized();
    checkLive(session.state, session.access_expires);
    return session;
  }

  // Bearer authentication: one lookup gives the session; the account row, which most routes do not
  // need, is read when a route first asks for it.
  function authenticate(authorization) {
    const match = /^Bearer (\S{1,256})$/.exec(authorization || '');
    if (!match) throw unauthorized();
    const session = byAccessCached(sha256Hex(match[1]));
    if (!session) throw unauthorized();
    checkLive(session.state, session.access_expires);
    let account;
    return {
      session,
      accountId: session.account_id,
      deviceId: session.device_id,
      get account() {
        account ??= accountRow.get(session.account_id);
        return account;
      },
    };
  }

  function middleware(req, _res, next) {
    req.auth = authenticate(req.get('authorization'));
    next();
  }

  function optionalBearer(req) {
    const match = /^Bearer (\S+)$/.exec(req.get('authorization') || '');
    if (!match) return null;
    try {
      return resolveAccess(match[1]);
    } catch {
      return null;
    }
  }

  return {
    issue,
    rotateTokens,
    close,
    closeAccount,
    closeDevice,
    resolveAccess,
    authenticate,
    middleware,
    optionalBearer,
    byRefresh: (token) => byRefresh.get(sha256Hex(token)),
    byPrevRefresh: (token) => byPrevRefresh.get(sha256Hex(token)),
    bindDevice: (sessionId, deviceId) => {
      bindDevice.run(deviceId, sessionId);
      changed();
    },
    changed,
    unauthorized,
  };
}

module.exports = { createSessions, unauthorized };
