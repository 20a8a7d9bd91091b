'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startServer, call, randomKey, member, createGroup, signingKey } = require('./support');

let server;
let victim;
let intruder;
let routes;
let foreign;

before(async () => {
  server = await startServer();
  victim = await member(server);
  intruder = await member(server);
  const friend = await member(server);
  const group = await createGroup(server, victim, [friend]);
  await call(server, 'POST', `/groups/${group.id}/messages`, { token: victim.token, body: { epoch: 1, generation: 0, ciphertext: randomKey() } });
  const slot = await call(server, 'POST', '/attachments/upload-url', { token: victim.token, body: { sizeBytes: 4 } });
  await call(server, 'PUT', slot.json.url, { raw: Buffer.alloc(4) });
  const invite = (await call(server, 'GET', '/groups/invites', { token: friend.token })).json[0];
  const g = `/groups/${group.id}`;
  // Every route that needs a bearer, with a body fit to pass validation.
  routes = [
    ['GET', '/auth/envelope'], ['PUT', '/auth/envelope', { envelope: randomKey(), identityPublicKey: randomKey() }],
    ['POST', '/auth/envelope/rewrap', { envelope: randomKey(), expectedEnvelope: randomKey(), identityPublicKey: randomKey(), currentAuthKey: randomKey() }],
    ['POST', '/auth/email/verify', { code: '123456' }], ['POST', '/auth/email/resend'],
    ['POST', '/auth/email/change', { email: 'z@example.test', authKey: randomKey() }],
    ['POST', '/devices', { deviceName: 'Windows', signaturePublicKey: randomKey(), kind: 'desktop' }],
    ['POST', '/devices/announce', { signature: randomKey() + randomKey().slice(0, 44), generation: 1 }],
    ['GET', '/devices'], ['DELETE', `/devices/${victim.device.id}`],
    ['POST', '/devices/links'], ['GET', `/devices/links/${'a'.repeat(32)}/state`], ['GET', `/devices/links/${'a'.repeat(32)}`],
    ['POST', `/devices/links/${'a'.repeat(32)}/confirm`, { signature: randomKey(), generation: 1 }],
    ['POST', '/key-packages', { packages: [randomKey()] }], ['GET', '/key-packages/status'],
    ['POST', '/key-packages/claim', { userId: victim.userId }], ['POST', '/key-packages/claim-devices', { userId: victim.userId }],
    ['GET', '/groups'], ['POST', '/groups', { isDirect: false, mlsGroupId: randomKey(), epoch: 1, commit: randomKey() }],
    ['GET', '/groups/invites'], ['POST', `/groups/invites/${invite.id}/ack`],
    ['GET', g], ['PATCH', g, { name: 'x' }], ['DELETE', `${g}/avatar`], ['POST', `${g}/leave`],
    ['POST', `${g}/commits`, { epoch: 2, payload: randomKey() }], ['GET', `${g}/commits?since=0`],
    ['POST', `${g}/resettle`, { mlsGroupId: randomKey(), epoch: 1, commit: randomKey() }],
    ['POST', `${g}/messages`, { epoch: 1, generation: 5, ciphertext: randomKey() }], ['GET', `${g}/messages?after=0`],
    ['GET', `${g}/messages/deleted`], ['DELETE', `${g}/messages/1`],
    ['GET', `${g}/receipts`], ['PUT', `${g}/receipts`, { epoch: 1, mode: 'epoch', sealed: randomKey(), revision: 1, version: 0 }],
    ['GET', `${g}/place`], ['PUT', `${g}/place`, { epoch: 1, sealed: randomKey(), until: new Date(Date.now() + 60000).toISOString() }],
    ['DELETE', `${g}/place`],
    ['GET', '/receipts/settings'], ['PUT', '/receipts/settings', { enabled: true }],
    ['GET', '/users/me'], ['GET', `/users/${victim.userId}`], ['GET', `/users/by-username/${victim.username}`],
    ['DELETE', '/users/me/avatar'], ['GET', `/avatars/${'a'.repeat(32)}`],
    ['POST', '/attachments/upload-url', { sizeBytes: 10 }], ['GET', `/attachments/${slot.json.storageKey}/download-url`],
    ['GET', '/archive/settings'], ['PUT', '/archive/settings', { enabled: true }], ['GET', '/archive/usage'],
    ['GET', '/archive?after=0'], ['PUT', `/archive/${'k'.repeat(20)}`, { blob: randomKey() }], ['DELETE', `/archive/${'k'.repeat(20)}`],
    ['GET', '/archive/layout'], ['PUT', '/archive/layout', { blob: randomKey(), baseVersion: 0 }],
    ['POST', '/push/tokens', { platform: 'android', token: 't' }], ['DELETE', '/push/tokens/t'],
    ['POST', '/feedback', { kind: 'idea', text: 'x', anonymous: true, appBuild: '', platform: 'windows' }],
  ];
  // Routes that name the victim's own things: another account must be refused there.
  foreign = routes.filter(([, path]) => path.includes(group.id) || path.includes(victim.device.id) || path.includes(invite.id)
    || path.includes(slot.json.storageKey));
});
after(() => server.stop());

test('every authorised route refuses a request without a valid bearer', async () => {
  for (const [method, path, body] of routes) {
    for (const token of [undefined, 'forged-token']) {
      const res = await call(server, method, path, { body, token });
      assert.equal(res.status, 401, `${method} ${path}`);
      assert.equal(res.json.error, 'unauthorized');
    }
  }
});

test('another account is refused on the victim\'s groups, devices, invites and attachments', async () => {
  assert.ok(foreign.length >= 18);
  for (const [method, path, body] of foreign) {
    const res = await call(server, method, path, { body, token: intruder.token });
    assert.ok([403, 404].includes(res.status), `${method} ${path} gave ${res.status}`);
  }
});

test('malformed or mistyped bodies are 400 with an error code, never a 500', async () => {
  for (const [method, path, body] of routes.filter(([, , b]) => b)) {
    for (const bad of ['{"broken": ', JSON.stringify(Object.fromEntries(Object.keys(body).map((k) => [k, { nested: true }])))]) {
      const res = await call(server, method, path, { body: bad, token: victim.token });
      assert.ok(res.status >= 400 && res.status < 500, `${method} ${path} gave ${res.status}`);
      assert.equal(typeof res.json.error, 'string');
    }
  }
  const login = await call(server, 'POST', '/auth/login', { body: { email: victim.email, proofKey: signingKey().publicKey } });
  assert.equal(login.status, 400);
});

test('unknown routes say so in the form clients recognise', async () => {
  const res = await call(server, 'GET', '/no/such/route', { token: victim.token });
  assert.equal(res.status, 404);
  assert.match(res.json.message, /^Cannot GET \/api\/no\/such\/route$/);
  const outside = await call(server, 'POST', `${server.origin}/elsewhere`);
  assert.match(outside.json.message, /^Cannot POST /);
});
