'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startServer, call, randomKey, member, createGroup, openSocket, nextEvent } = require('./support');

let server;
before(async () => {
  server = await startServer();
});
after(() => server.stop());

test('users are found by id and nick; only the own record shows the e-mail', async () => {
  const [alice, bob] = [await member(server), await member(server)];
  const me = await call(server, 'GET', '/users/me', { token: alice.token });
  assert.deepEqual(me.json, {
    id: alice.userId, displayName: alice.displayName, username: alice.username, email: alice.email, emailVerified: false,
  });
  const byId = await call(server, 'GET', `/users/${encodeURIComponent(bob.userId)}`, { token: alice.token });
  assert.deepEqual(byId.json, { id: bob.userId, displayName: bob.displayName, username: bob.username });
  const byNick = await call(server, 'GET', `/users/by-username/${bob.username.toUpperCase()}`, { token: alice.token });
  assert.equal(byNick.json.id, bob.userId);
  assert.equal((await call(server, 'GET', '/users/by-username/nobody_here', { token: alice.token })).status, 404);
  assert.equal((await call(server, 'GET', `/users/${encodeURIComponent('a/b?c')}`, { token: alice.token })).status, 404);

  const avatar = await call(server, 'POST', '/users/me/avatar', {
    token: alice.token, raw: Buffer.from([0xff, 0xd8, 0xff, 0xdb, 9]), headers: { 'content-type': 'image/jpeg' },
  });
  assert.ok(avatar.json.avatarUrl.startsWith(`${server.base}/avatars/`));
  assert.equal((await call(server, 'GET', `/users/${alice.userId}`, { token: bob.token })).json.avatarUrl, avatar.json.avatarUrl);
  assert.equal((await call(server, 'DELETE', '/users/me/avatar', { token: alice.token })).json.avatarUrl, undefined);
});

test('nick lookups are rate limited', async () => {
  const user = await member(server);
  const statuses = [];
  for (let i = 0; i < 31; i += 1) statuses.push((await call(server, 'GET', `/users/by-username/x${i}yz`, { token: user.token })).status);
  assert.equal(statuses.at(-1), 429);
  assert.ok(statuses.slice(0, 30).every((s) => s === 404));
});

test('feedback is accepted five times an hour', async () => {
  const user = await member(server);
  const letter = { kind: 'idea', text: ' more maps ', anonymous: false, appBuild: '1.0.0+7', platform: 'windows 11' };
  assert.equal((await call(server, 'POST', '/feedback', { token: user.token, body: { ...letter, kind: 'rant' } })).status, 400);
  assert.equal((await call(server, 'POST', '/feedback', { token: user.token, body: { ...letter, text: '   ' } })).status, 400);
  const statuses = [];
  for (let i = 0; i < 6; i += 1) statuses.push((await call(server, 'POST', '/feedback', { token: user.token, body: letter })).status);
  assert.deepEqual(statuses, [201, 201, 201, 201, 201, 429]);
});

test('push tokens are registered and removed by their percent-encoded value', async () => {
  const user = await member(server);
  const token = 'abc:def/ghi+jkl';
  assert.equal((await call(server, 'POST', '/push/tokens', { token: user.token, body: { platform: 'android', token } })).status, 200);
  assert.equal((await call(server, 'POST', '/push/tokens', { token: user.token, body: { platform: 'android' } })).status, 400);
  const removed = await call(server, 'DELETE', `/push/tokens/${encodeURIComponent(token)}`, { token: user.token });
  assert.equal(removed.status, 200);
});

test('live places are listed until they expire and announced to the other members', async () => {
  const [alice, bob] = [await member(server), await member(server)];
  const group = await createGroup(server, alice, [bob]);
  const socket = await openSocket(server, bob.token);
  const until = new Date(Date.now() + 600000).toISOString();
  const sealed = randomKey();
  const shared = await call(server, 'PUT', `/groups/${group.id}/place`, { token: alice.token, body: { epoch: 1, sealed, until } });
  assert.equal(shared.status, 200);
  const live = await nextEvent(socket, 'place:live');
  assert.deepEqual(live, { groupId: group.id, senderDeviceId: alice.device.id, epoch: 1, sealed, sentAt: shared.json.sentAt, until });
  const list = await call(server, 'GET', `/groups/${group.id}/place`, { token: bob.token });
  assert.deepEqual(list.json, [{ senderDeviceId: alice.device.id, epoch: 1, sealed, sentAt: shared.json.sentAt, until }]);
  const tooLong = new Date(Date.now() + 25 * 3600 * 1000).toISOString();
  assert.equal((await call(server, 'PUT', `/groups/${group.id}/place`, { token: alice.token, body: { epoch: 1, sealed, until: tooLong } })).status, 400);
  await call(server, 'DELETE', `/groups/${group.id}/place`, { token: alice.token });
  assert.deepEqual(await nextEvent(socket, 'place:gone'), { groupId: group.id, senderDeviceId: alice.device.id });
  socket.close();
  assert.deepEqual((await call(server, 'GET', `/groups/${group.id}/place`, { token: bob.token })).json, []);
  const missing = await call(server, 'GET', `/groups/${'0'.repeat(32)}/place`, { token: bob.token });
  assert.match(missing.json.message, /group not found/);
});
