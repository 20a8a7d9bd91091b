'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const {
  startServer, call, b64, randomKey, signingKey, refreshBody, register, addDevice, member, createGroup, openSocket, nextEvent,
} = require('./support');

let server;
before(async () => {
  server = await startServer();
});
after(() => server.stop());

// Gives the account an identity key (as its first device would) and returns its signer.
async function withIdentity(user) {
  const identity = signingKey();
  await call(server, 'PUT', '/auth/envelope', { token: user.token, body: { envelope: randomKey(), identityPublicKey: identity.publicKey } });
  return (device, generation) => identity.sign(['kiveta-identity-v1', user.userId, device.id, device.signaturePublicKey, generation].join('|'));
}

async function signIn(user) {
  const proof = signingKey();
  const res = await call(server, 'POST', '/auth/login', { body: { email: user.email, authKey: user.authKey, proofKey: proof.publicKey } });
  return { ...res.json, proof, token: res.json.accessToken };
}

test('a newer key of the same kind replaces the device and evicts its sessions', async () => {
  const user = await register(server);
  const first = await addDevice(server, user);
  assert.equal(first.linked, true);
  assert.equal(first.replacedPrevious, false);
  const again = await call(server, 'POST', '/devices', {
    token: user.token, body: { deviceName: 'Windows', signaturePublicKey: first.signaturePublicKey, kind: 'desktop' },
  });
  assert.equal(again.status, 200);
  assert.equal(again.json.id, first.id);

  const peer = await member(server);
  const group = await createGroup(server, user, [peer]);
  const other = await signIn(user);
  const socket = await openSocket(server, user.token);
  const second = await addDevice(server, other);
  assert.equal(second.replacedPrevious, true);
  assert.deepEqual(await nextEvent(socket, 'session:closed'), { reason: 'device_replaced' });
  socket.close();
  const stale = await call(server, 'GET', '/devices', { token: user.token });
  assert.equal(stale.status, 401);
  assert.equal(stale.json.error, 'device_replaced');
  const refresh = await call(server, 'POST', '/auth/refresh', { body: refreshBody(user.session, user.proof) });
  assert.equal(refresh.json.error, 'device_replaced');

  const seen = await call(server, 'GET', `/groups/${group.id}`, { token: peer.token });
  assert.deepEqual(seen.json.members.map((m) => m.deviceId), [peer.device.id]);
  assert.deepEqual(seen.json.pendingRemovals.map((m) => m.deviceId), [first.id]);
  const devices = await call(server, 'GET', '/devices', { token: other.token });
  assert.deepEqual(devices.json.map((d) => d.id), [second.id]);
});

test('a computer joins through its phone: link, phone-only read, signed confirmation', async () => {
  const user = await register(server);
  const phone = await addDevice(server, user, 'mobile');
  assert.equal(phone.linked, true);
  const sign = await withIdentity(user);
  const desktop = await signIn(user);
  const computer = await addDevice(server, desktop);
  assert.equal(computer.linked, false);
  assert.equal(computer.kind, 'desktop');

  const link = await call(server, 'POST', '/devices/links', { token: desktop.token });
  assert.equal(link.status, 201);
  assert.ok(Date.parse(link.json.expiresAt) > Date.now());
  const state = () => call(server, 'GET', `/devices/links/${link.json.id}/state`, { token: desktop.token });
  assert.equal((await state()).json.state, 'pending');
  assert.equal((await call(server, 'GET', `/devices/links/${link.json.id}`, { token: desktop.token })).status, 403);
  const stranger = await member(server, 'mobile');
  assert.equal((await call(server, 'GET', `/devices/links/${link.json.id}`, { token: stranger.token })).status, 404);
  assert.equal((await call(server, 'GET', '/devices/links/unknown', { token: user.token })).status, 404);

  const read = await call(server, 'GET', `/devices/links/${link.json.id}`, { token: user.token });
  assert.equal(read.json.device.id, computer.id);
  const confirm = (signature) => call(server, 'POST', `/devices/links/${link.json.id}/confirm`, {
    token: user.token, body: { signature, generation: 1 },
  });
  assert.equal((await confirm(b64(crypto.randomBytes(64)))).status, 422);
  const confirmed = await confirm(sign(computer, 1));
  assert.equal(confirmed.status, 200);
  assert.equal(confirmed.json.linked, true);
  assert.equal(confirmed.json.identityAnnounced, true);
  assert.equal(confirmed.json.accountGeneration, 1);
  assert.equal((await state()).json.state, 'confirmed');
});

test('identity statements are checked against the account key and must raise the generation', async () => {
  const user = await register(server);
  const device = await addDevice(server, user);
  const announce = (signature, generation) => call(server, 'POST', '/devices/announce', {
    token: user.token, body: { signature, generation },
  });
  assert.equal((await announce(b64(crypto.randomBytes(64)), 1)).status, 409);
  const sign = await withIdentity(user);
  // One signature byte changed (a fixed character put in its place would at times be the same).
  const tampered = Buffer.from(sign(device, 2), 'base64');
  tampered[0] ^= 1;
  assert.equal((await announce(b64(tampered), 2)).status, 422);
  const done = await announce(sign(device, 2), 2);
  assert.equal(done.json.identityAnnounced, true);
  assert.equal(done.json.identityGeneration, 2);
  assert.equal((await announce(sign(device, 2), 2)).status, 409);
});

test('claims take regular packages first, then the kept last resort one', async () => {
  const owner = await register(server);
  const device = await addDevice(server, owner);
  const claimer = await member(server);
  const empty = await call(server, 'POST', '/key-packages/claim', { token: claimer.token, body: { userId: owner.userId } });
  assert.equal(empty.status, 409);
  assert.equal(empty.json.message, 'no key packages available for this device; it must come online to publish more');
  const regular = randomKey();
  const lastResort = randomKey();
  const upload = await call(server, 'POST', '/key-packages', { token: owner.token, body: { packages: [regular], lastResort } });
  assert.deepEqual(upload.json, { available: 1, hasLastResort: true });
  const own = await call(server, 'POST', '/key-packages/claim-devices', { token: owner.token, body: { userId: owner.userId } });
  assert.deepEqual(own.json, { packages: [], unavailable: [] }, 'a device does not claim its own package');

  const claim = () => call(server, 'POST', '/key-packages/claim-devices', {
    token: claimer.token, body: { userId: owner.userId, deviceIds: [device.id, 'f'.repeat(32)] },
  });
  const first = await claim();
  assert.equal(first.json.packages[0].payload, regular);
  assert.equal(first.json.packages[0].isLastResort, false);
  assert.equal(first.json.packages[0].deviceSignatureKey, device.signaturePublicKey);
  assert.deepEqual(first.json.unavailable, ['f'.repeat(32)]);
  for (let i = 0; i < 2; i += 1) {
    const next = await claim();
    assert.equal(next.json.packages[0].payload, lastResort);
    assert.equal(next.json.packages[0].isLastResort, true);
  }
  const status = await call(server, 'GET', '/key-packages/status', { token: owner.token });
  assert.deepEqual(status.json, { available: 0, hasLastResort: true });
  const unknown = await call(server, 'POST', '/key-packages/claim', { token: claimer.token, body: { userId: 'nobody' } });
  assert.equal(unknown.status, 404);
});

test('removing a device ends its sessions and leaves it pending removal', async () => {
  const user = await register(server);
  const phone = await addDevice(server, user, 'mobile');
  const desktop = await signIn(user);
  const computer = await addDevice(server, desktop);
  const group = await createGroup(server, user);
  const commit = await call(server, 'POST', `/groups/${group.id}/commits`, {
    token: user.token,
    body: { epoch: 2, payload: randomKey(), addedDeviceIds: [computer.id], welcome: randomKey(), welcomeFor: [computer.id] },
  });
  assert.equal(commit.status, 400, 'an unlinked computer cannot join');
  assert.equal((await call(server, 'DELETE', `/devices/${computer.id}`, { token: user.token })).status, 200);
  assert.equal((await call(server, 'GET', '/devices', { token: desktop.token })).status, 401);
  const devices = await call(server, 'GET', '/devices', { token: user.token });
  assert.deepEqual(devices.json.map((d) => d.id), [phone.id]);
  assert.equal((await call(server, 'DELETE', `/devices/${computer.id}`, { token: user.token })).status, 404);
});
