'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');
const {
  startServer, call, b64, randomKey, signingKey, refreshBody, register, lastMailCode, connectSocket, openSocket, nextEvent,
} = require('./support');

let server;
before(async () => {
  server = await startServer();
});
after(() => server.stop());

test('start-up keeps its data under the folder and stops cleanly on SIGTERM', async () => {
  const own = await startServer();
  await register(own);
  assert.ok(fs.existsSync(path.join(own.dataDir, 'kiveta.db')));
  const exited = new Promise((resolve) => own.child.once('exit', (code) => resolve(code)));
  own.child.kill('SIGTERM');
  assert.equal(await exited, 0);
  await own.stop();
});

test('kdf parameters are the account\'s own, and made-up but stable for unknown addresses', async () => {
  const user = await register(server);
  const known = await call(server, 'POST', '/auth/kdf-params', { body: { email: user.email.toUpperCase() } });
  assert.deepEqual(known.json, {
    salt: user.kdfSalt, algorithm: 'argon2id', memoryKiB: 65536, iterations: 3, parallelism: 1, length: 32,
  });
  const first = await call(server, 'POST', '/auth/kdf-params', { body: { email: 'nobody@example.test' } });
  const second = await call(server, 'POST', '/auth/kdf-params', { body: { email: 'nobody@example.test' } });
  assert.equal(first.status, 200);
  assert.deepEqual(first.json, second.json);
  assert.equal(Buffer.from(first.json.salt, 'base64').length, 16);
});

test('sign-in checks the derived key; the database never holds it', async () => {
  const user = await register(server);
  const good = await call(server, 'POST', '/auth/login', {
    body: { email: user.email, authKey: user.authKey, proofKey: signingKey().publicKey },
  });
  assert.equal(good.status, 200);
  assert.equal(good.json.userId, user.userId);
  const wrong = await call(server, 'POST', '/auth/login', {
    body: { email: user.email, authKey: randomKey(), proofKey: signingKey().publicKey },
  });
  assert.equal(wrong.status, 401);
  assert.equal(wrong.json.error, 'bad_credentials');
  const raw = Buffer.from(user.authKey, 'base64');
  for (const name of fs.readdirSync(server.dataDir).filter((n) => n.startsWith('kiveta.db'))) {
    const stored = fs.readFileSync(path.join(server.dataDir, name));
    assert.equal(stored.indexOf(raw), -1);
    assert.equal(stored.indexOf(Buffer.from(user.authKey)), -1);
  }
});

test('registration refuses bad input and taken names with 4xx codes', async () => {
  const user = await register(server);
  const valid = { email: 'fresh@example.test', authKey: randomKey(), kdfSalt: b64(crypto.randomBytes(16)),
    displayName: 'Fresh', username: 'fresh_one', proofKey: signingKey().publicKey };
  const cases = [
    [{ ...valid, email: user.email }, 409, 'email_taken'],
    [{ ...valid, username: user.username }, 409, 'username_taken'],
    [{ ...valid, username: '1abc' }, 400, 'bad_request'],
    [{ ...valid, kdfSalt: randomKey() }, 400, 'bad_request'],
    [{ ...valid, authKey: 'not base64!' }, 400, 'bad_request'],
    [{ ...valid, proofKey: undefined }, 400, 'bad_request'],
    ['{"email": ', 400, 'bad_request'],
    [[1, 2], 400, 'bad_request'],
  ];
  for (const [body, status, code] of cases) {
    const res = await call(server, 'POST', '/auth/register', { body });
    assert.equal(res.status, status, JSON.stringify(body));
    assert.equal(res.json.error, code);
  }
});

test('repeated wrong sign-ins are rate limited', async () => {
  const user = await register(server);
  const statuses = [];
  for (let i = 0; i < 11; i += 1) {
    const res = await call(server, 'POST', '/auth/login', {
      body: { email: user.email, authKey: randomKey(), proofKey: signingKey().publicKey },
    });
    statuses.push(res.status);
  }
  assert.deepEqual(statuses.slice(0, 10), Array(10).fill(401));
  assert.equal(statuses[10], 429);
});

test('refresh needs the session key\'s signature over the token digest and request id, and rotates', async () => {
  const user = await register(server);
  const forged = refreshBody(user.session, user.proof);
  forged.requestId = crypto.randomBytes(16).toString('hex');
  assert.equal((await call(server, 'POST', '/auth/refresh', { body: forged })).json.error, 'bad_proof');
  const otherKey = await call(server, 'POST', '/auth/refresh', { body: refreshBody(user.session, signingKey()) });
  assert.equal(otherKey.status, 401);

  const request = refreshBody(user.session, user.proof);
  const renewed = await call(server, 'POST', '/auth/refresh', { body: request });
  assert.equal(renewed.status, 200);
  assert.equal(renewed.json.userId, user.userId);
  assert.notEqual(renewed.json.refreshToken, user.session.refreshToken);
  assert.equal((await call(server, 'GET', '/auth/envelope', { token: user.token })).status, 401);
  assert.equal((await call(server, 'GET', '/auth/envelope', { token: renewed.json.accessToken })).status, 200);

  // The reply was lost: the same request again gives a working pair and voids the lost one.
  const again = await call(server, 'POST', '/auth/refresh', { body: request });
  assert.equal(again.status, 200);
  assert.equal((await call(server, 'GET', '/auth/envelope', { token: renewed.json.accessToken })).status, 401);
  const next = await call(server, 'POST', '/auth/refresh', { body: refreshBody(again.json, user.proof) });
  assert.equal(next.status, 200);
  // Once the newer pair was used, the old request is no longer replayable.
  assert.equal((await call(server, 'POST', '/auth/refresh', { body: request })).status, 401);
});

test('expired access tokens and closed sessions answer 401', async () => {
  const user = await register(server);
  await call(server, 'POST', '/_test/sessions/expire', { body: { userId: user.userId } });
  const expired = await call(server, 'GET', '/auth/envelope', { token: user.token });
  assert.equal(expired.status, 401);
  assert.equal((await call(server, 'GET', '/auth/envelope', { token: 'unknown' })).status, 401);
  assert.equal((await call(server, 'GET', '/auth/envelope')).status, 401);

  const renewed = await call(server, 'POST', '/auth/refresh', { body: refreshBody(user.session, user.proof) });
  assert.equal(renewed.status, 200);
  assert.equal((await call(server, 'GET', '/auth/envelope', { token: renewed.json.accessToken })).status, 200);
  await call(server, 'POST', '/auth/logout', { body: { refreshToken: renewed.json.refreshToken } });
  assert.equal((await call(server, 'GET', '/auth/envelope', { token: renewed.json.accessToken })).status, 401);
  assert.equal((await call(server, 'POST', '/auth/refresh', { body: refreshBody(renewed.json, user.proof) })).status, 401);
});

test('e-mail confirmation reads its code from the mail log', async () => {
  const user = await register(server);
  const code = lastMailCode(server, user.email, 'verify');
  const wrong = await call(server, 'POST', '/auth/email/verify', {
    token: user.token, body: { code: code === '000000' ? '111111' : '000000' },
  });
  assert.equal(wrong.status, 401);
  assert.equal((await call(server, 'POST', '/auth/email/verify', { token: user.token, body: { code: '12ab' } })).status, 400);
  assert.equal((await call(server, 'POST', '/auth/email/verify', { token: user.token, body: { code } })).status, 200);
  assert.equal((await call(server, 'POST', '/auth/email/verify', { token: user.token, body: { code } })).status, 409);
  assert.equal((await call(server, 'POST', '/auth/email/resend', { token: user.token })).status, 409);
  const change = await call(server, 'POST', '/auth/email/change', {
    token: user.token, body: { email: 'new@example.test', authKey: user.authKey },
  });
  assert.equal(change.status, 403);
});

test('e-mail change takes the derived key, never a password', async () => {
  const user = await register(server);
  const plain = await call(server, 'POST', '/auth/email/change', {
    token: user.token, body: { email: 'x@example.test', password: 'secret' },
  });
  assert.equal(plain.status, 400);
  const wrongKey = await call(server, 'POST', '/auth/email/change', {
    token: user.token, body: { email: 'x@example.test', authKey: randomKey() },
  });
  assert.equal(wrongKey.status, 401);
  const moved = `moved-${user.username}@example.test`;
  const ok = await call(server, 'POST', '/auth/email/change', { token: user.token, body: { email: moved, authKey: user.authKey } });
  assert.equal(ok.status, 200);
  assert.match(lastMailCode(server, moved, 'verify'), /^\d{6}$/);
});

test('password change is identified by the current key alone', async () => {
  const user = await register(server);
  const newKey = randomKey();
  const wrong = await call(server, 'POST', '/auth/password/change', {
    body: { proofKey: signingKey().publicKey, authKey: newKey, currentAuthKey: randomKey() },
  });
  assert.equal(wrong.status, 401);
  const changed = await call(server, 'POST', '/auth/password/change', {
    body: { proofKey: signingKey().publicKey, authKey: newKey, currentAuthKey: user.authKey },
  });
  assert.equal(changed.status, 200);
  assert.equal(changed.json.userId, user.userId);
  const login = (authKey) => call(server, 'POST', '/auth/login', {
    body: { email: user.email, authKey, proofKey: signingKey().publicKey },
  });
  assert.equal((await login(user.authKey)).status, 401);
  assert.equal((await login(newKey)).status, 200);
});

test('password change re-seals the envelope it carries, and drops one it cannot carry', async () => {
  const user = await register(server);
  const identity = randomKey();
  await call(server, 'PUT', '/auth/envelope', { token: user.token, body: { envelope: randomKey(), identityPublicKey: identity } });
  const resealed = randomKey();
  const newKey = randomKey();
  const changed = await call(server, 'POST', '/auth/password/change', {
    token: user.token,
    body: { proofKey: signingKey().publicKey, authKey: newKey, currentAuthKey: user.authKey, envelope: resealed },
  });
  assert.equal(changed.status, 200);
  assert.equal((await call(server, 'GET', '/auth/envelope', { token: user.token })).status, 401, 'the bearer session ends');
  const kept = await call(server, 'GET', '/auth/envelope', { token: changed.json.accessToken });
  assert.deepEqual(kept.json, { envelope: resealed, identityPublicKey: identity });

  const forced = await call(server, 'POST', '/auth/password/change', {
    body: { proofKey: signingKey().publicKey, authKey: randomKey(), currentAuthKey: newKey },
  });
  assert.equal(forced.status, 200);
  assert.deepEqual((await call(server, 'GET', '/auth/envelope', { token: forced.json.accessToken })).json, {});
});

test('password reset by mailed code replaces the key, drops the envelope and closes every session', async () => {
  const user = await register(server);
  await call(server, 'PUT', '/auth/envelope', { token: user.token, body: { envelope: randomKey(), identityPublicKey: randomKey() } });
  const socket = await openSocket(server, user.token);
  assert.equal((await call(server, 'POST', '/auth/password/forgot', { body: { email: 'nobody@example.test' } })).status, 200);
  await call(server, 'POST', '/auth/password/forgot', { body: { email: user.email } });
  const code = lastMailCode(server, user.email, 'reset');
  const newKey = randomKey();
  const reset = (c) => call(server, 'POST', '/auth/password/reset', {
    body: { email: user.email, code: c, authKey: newKey, proofKey: signingKey().publicKey },
  });
  assert.equal((await reset(code === '123456' ? '654321' : '123456')).status, 401);
  const done = await reset(code);
  assert.equal(done.status, 200);
  assert.deepEqual(await nextEvent(socket, 'session:closed'), { reason: 'reset' });
  socket.close();
  assert.equal((await call(server, 'GET', '/auth/envelope', { token: user.token })).status, 401);
  const envelope = await call(server, 'GET', '/auth/envelope', { token: done.json.accessToken });
  assert.deepEqual(envelope.json, {});
  assert.equal((await reset(code)).status, 401);
});

test('envelope is created once and rewrapped only against the expected one', async () => {
  const user = await register(server);
  const first = { envelope: randomKey(), identityPublicKey: randomKey() };
  assert.equal((await call(server, 'PUT', '/auth/envelope', { token: user.token, body: first })).status, 200);
  assert.equal((await call(server, 'PUT', '/auth/envelope', { token: user.token, body: first })).status, 409);
  const rewrap = (expectedEnvelope, currentAuthKey) => call(server, 'POST', '/auth/envelope/rewrap', {
    token: user.token,
    body: { envelope: randomKey(), expectedEnvelope, identityPublicKey: randomKey(), currentAuthKey },
  });
  assert.equal((await rewrap(first.envelope, randomKey())).status, 401);
  assert.equal((await rewrap(randomKey(), user.authKey)).status, 409);
  assert.equal((await rewrap(first.envelope, user.authKey)).status, 200);
  assert.equal((await rewrap(first.envelope, user.authKey)).status, 409);
});

test('realtime connects only with a live token and hears its session end', async () => {
  const user = await register(server);
  const refused = connectSocket(server, 'not-a-token');
  await assert.rejects(refused.ready, /unauthorized/);
  refused.socket.close();
  const socket = await openSocket(server, user.token);
  await call(server, 'POST', '/auth/logout', { body: { refreshToken: user.session.refreshToken } });
  assert.deepEqual(await nextEvent(socket, 'session:closed'), { reason: 'logout' });
  socket.close();
});

test('a socket is asked to renew before its token expires, and closed when it does', async () => {
  const own = await startServer(['--access-ttl-seconds', '2']);
  try {
    const user = await register(own);
    const socket = await openSocket(own, user.token);
    const renew = await nextEvent(socket, 'session:renew', () => true, 1000);
    assert.ok(Date.parse(renew.expiresAt) > Date.now());
    assert.deepEqual(await nextEvent(socket, 'session:closed', () => true, 4000), { reason: 'token' });
    socket.close();
    assert.equal((await call(own, 'GET', '/users/me', { token: user.token })).status, 401);
  } finally {
    await own.stop();
  }
});
