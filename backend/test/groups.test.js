'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startServer, call, randomKey, member, createGroup, openSocket, nextEvent, pause, addDevice, register } = require('./support');

let server;
before(async () => {
  server = await startServer();
});
after(() => server.stop());

const JPEG = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 1, 2, 3, 4]);

test('creation welcomes the other devices: invites, acks and the invite event reach only them', async () => {
  const [owner, guest, stranger] = [await member(server), await member(server), await member(server)];
  const sockets = await Promise.all([owner, guest, stranger].map((u) => openSocket(server, u.token)));
  const group = await createGroup(server, owner, [guest]);
  assert.deepEqual(group.members.map((m) => m.deviceId), [owner.device.id, guest.device.id]);
  assert.equal(group.members[1].signaturePublicKey, guest.device.signaturePublicKey);
  assert.equal(group.epoch, 1);
  assert.equal(group.messageSeq, 0);
  assert.deepEqual(await nextEvent(sockets[1], 'group:invite'), { groupId: group.id });
  await pause(100);
  assert.ok(!sockets[0].received.some((e) => e.event === 'group:invite'));
  assert.ok(!sockets[2].received.some((e) => e.event === 'group:invite'));
  sockets.forEach((s) => s.close());

  const invites = await call(server, 'GET', '/groups/invites', { token: guest.token });
  assert.equal(invites.json.length, 1);
  assert.equal(invites.json[0].groupId, group.id);
  assert.equal((await call(server, 'POST', `/groups/invites/${invites.json[0].id}/ack`, { token: stranger.token })).status, 404);
  assert.equal((await call(server, 'POST', `/groups/invites/${invites.json[0].id}/ack`, { token: guest.token })).status, 200);
  assert.deepEqual((await call(server, 'GET', '/groups/invites', { token: guest.token })).json, []);
});

test('group routes refuse non-members, unknown groups and ids of another form', async () => {
  const [owner, stranger] = [await member(server), await member(server)];
  const group = await createGroup(server, owner);
  const refused = await call(server, 'GET', `/groups/${group.id}`, { token: stranger.token });
  assert.equal(refused.status, 403);
  const unknown = await call(server, 'GET', `/groups/${'0'.repeat(32)}`, { token: owner.token });
  assert.equal(unknown.status, 404);
  assert.equal(unknown.json.message, 'group not found');
  for (const id of ['invites-x', '..%2Fauth', 'ABCDEF'.repeat(6)]) {
    const res = await call(server, 'GET', `/groups/${id}`, { token: owner.token });
    assert.equal(res.status, 404, id);
  }
});

test('the group list carries an entity tag that changes with the groups', async () => {
  const [owner, guest] = [await member(server), await member(server)];
  await createGroup(server, owner, [guest]);
  const first = await call(server, 'GET', '/groups', { token: guest.token });
  assert.equal(first.json.length, 1);
  const etag = first.headers.get('etag');
  const same = await call(server, 'GET', '/groups', { token: guest.token, headers: { 'if-none-match': etag } });
  assert.equal(same.status, 304);
  await createGroup(server, owner, [guest], { name: 'Second' });
  const changed = await call(server, 'GET', '/groups', { token: guest.token, headers: { 'if-none-match': etag } });
  assert.equal(changed.status, 200);
  assert.equal(changed.json.length, 2);
});

test('a direct chat exists once per pair and stays between its two people', async () => {
  const [me, peer, third] = [await member(server), await member(server), await member(server)];
  const direct = await createGroup(server, me, [peer], { isDirect: true, name: undefined });
  const again = await call(server, 'POST', '/groups', {
    token: peer.token,
    body: { isDirect: true, mlsGroupId: randomKey(), epoch: 1, commit: randomKey(), welcome: randomKey(), welcomeFor: [me.device.id] },
  });
  assert.equal(again.status, 409);
  assert.equal(again.json.existingGroupId, direct.id);
  const add = await call(server, 'POST', `/groups/${direct.id}/commits`, {
    token: me.token,
    body: { epoch: 2, payload: randomKey(), addedDeviceIds: [third.device.id], welcome: randomKey(), welcomeFor: [third.device.id] },
  });
  assert.equal(add.status, 400);
  assert.equal((await call(server, 'PATCH', `/groups/${direct.id}`, { token: me.token, body: { name: 'x' } })).status, 403);
});

test('commits advance one epoch at a time and change the membership they name', async () => {
  const [owner, guest, late] = [await member(server), await member(server), await member(server)];
  const group = await createGroup(server, owner, [guest]);
  const sockets = await Promise.all([owner, guest, late].map((u) => openSocket(server, u.token)));
  const commit = (user, body) => call(server, 'POST', `/groups/${group.id}/commits`, { token: user.token, body });

  const stale = await commit(guest, { epoch: 1, payload: randomKey() });
  assert.equal(stale.status, 409);
  assert.equal(stale.json.currentEpoch, 1);
  const noWelcome = await commit(owner, { epoch: 2, payload: randomKey(), addedDeviceIds: [late.device.id] });
  assert.equal(noWelcome.status, 400);

  const payload = randomKey();
  const added = await commit(owner, {
    epoch: 2, payload, addedDeviceIds: [late.device.id], welcomes: [{ deviceId: late.device.id, payload: randomKey() }],
  });
  assert.deepEqual(added.json, { epoch: 2 });
  assert.deepEqual(await nextEvent(sockets[1], 'group:commit'), { groupId: group.id, epoch: 2 });
  assert.deepEqual(await nextEvent(sockets[2], 'group:invite'), { groupId: group.id });
  const since = await call(server, 'GET', `/groups/${group.id}/commits?since=1`, { token: late.token });
  assert.deepEqual(since.json, [{ epoch: 2, payload }]);
  assert.equal((await call(server, 'GET', `/groups/${group.id}/commits?since=-1`, { token: late.token })).status, 400);

  const removed = await commit(late, { epoch: 3, payload: randomKey(), removedDeviceIds: [guest.device.id] });
  assert.equal(removed.status, 200);
  assert.deepEqual(await nextEvent(sockets[1], 'group:removed'), { groupId: group.id });
  await pause(100);
  assert.ok(!sockets[2].received.some((e) => e.event === 'group:commit'), 'the committer hears no commit of its own');
  sockets.forEach((s) => s.close());
  assert.equal((await call(server, 'GET', `/groups/${group.id}`, { token: guest.token })).status, 403);
  const view = await call(server, 'GET', `/groups/${group.id}`, { token: owner.token });
  assert.deepEqual(view.json.members.map((m) => m.deviceId), [owner.device.id, late.device.id]);
  assert.equal(view.json.epoch, 3);
});

test('leaving turns the account\'s devices into pending removals', async () => {
  const [owner, guest] = [await member(server), await member(server)];
  const group = await createGroup(server, owner, [guest]);
  const socket = await openSocket(server, guest.token);
  assert.equal((await call(server, 'POST', `/groups/${group.id}/leave`, { token: guest.token })).status, 200);
  assert.deepEqual(await nextEvent(socket, 'group:removed'), { groupId: group.id });
  socket.close();
  const view = await call(server, 'GET', `/groups/${group.id}`, { token: owner.token });
  assert.deepEqual(view.json.pendingRemovals.map((m) => m.deviceId), [guest.device.id]);
  const settle = await call(server, 'POST', `/groups/${group.id}/commits`, {
    token: owner.token, body: { epoch: 2, payload: randomKey(), removedDeviceIds: [guest.device.id] },
  });
  assert.equal(settle.status, 200);
  assert.deepEqual((await call(server, 'GET', `/groups/${group.id}`, { token: owner.token })).json.pendingRemovals, []);
});

test('group events follow the membership of the sockets already connected', async () => {
  const [owner, guest, leaver, swapper] = [await member(server), await member(server), await member(server), await member(server)];
  const late = await register(server);
  const sockets = await Promise.all([guest, leaver, swapper, late].map((u) => openSocket(server, u.token)));
  const group = await createGroup(server, owner, [guest, leaver, swapper]);
  late.device = await addDevice(server, late);
  let epoch = 1;
  const commit = (body) => call(server, 'POST', `/groups/${group.id}/commits`, { token: owner.token, body: { epoch: ++epoch, payload: randomKey(), ...body } });
  let generation = 0;
  async function heard() {
    const { seq } = (await call(server, 'POST', `/groups/${group.id}/messages`, {
      token: owner.token, body: { epoch, generation: generation++, ciphertext: randomKey() },
    })).json;
    await pause(150);
    return sockets.map((s) => s.received.some((e) => e.event === 'message:new' && e.payload.seq === seq));
  }

  assert.deepEqual(await heard(), [true, true, true, false]);
  assert.equal((await commit({ addedDeviceIds: [late.device.id], welcome: randomKey(), welcomeFor: [late.device.id] })).status, 200);
  assert.deepEqual(await heard(), [true, true, true, true], 'a device bound and added after its socket connected');
  assert.equal((await call(server, 'POST', `/groups/${group.id}/leave`, { token: leaver.token })).status, 200);
  assert.equal((await addDevice(server, swapper)).replacedPrevious, true);
  assert.deepEqual(await heard(), [true, false, false, true], 'left, and replaced by a device outside the group');
  assert.equal((await commit({ removedDeviceIds: [guest.device.id] })).status, 200);
  assert.deepEqual(await heard(), [false, false, false, true]);
  sockets.forEach((s) => s.close());
});

test('rename and avatar: the avatar URL points at this server and serves the bytes', async () => {
  const [owner, guest] = [await member(server), await member(server)];
  const group = await createGroup(server, owner, [guest]);
  const renamed = await call(server, 'PATCH', `/groups/${group.id}`, { token: guest.token, body: { name: '  Alps  ' } });
  assert.equal(renamed.json.name, 'Alps');
  assert.equal((await call(server, 'PATCH', `/groups/${group.id}`, { token: guest.token, body: { name: '' } })).status, 400);
  const notJpeg = await call(server, 'POST', `/groups/${group.id}/avatar`, {
    token: owner.token, raw: Buffer.from('GIF89a'), headers: { 'content-type': 'image/jpeg' },
  });
  assert.equal(notJpeg.status, 400);
  const huge = await call(server, 'POST', `/groups/${group.id}/avatar`, {
    token: owner.token, raw: Buffer.concat([JPEG, Buffer.alloc(200 * 1024)]), headers: { 'content-type': 'image/jpeg' },
  });
  assert.equal(huge.status, 413);
  const withAvatar = await call(server, 'POST', `/groups/${group.id}/avatar`, {
    token: owner.token, raw: JPEG, headers: { 'content-type': 'image/jpeg' },
  });
  assert.ok(withAvatar.json.avatarUrl.startsWith(`${server.base}/avatars/`));
  const image = await call(server, 'GET', withAvatar.json.avatarUrl, { token: guest.token });
  assert.deepEqual(image.bytes, JPEG);
  const cached = await call(server, 'GET', withAvatar.json.avatarUrl, { token: guest.token, headers: { 'if-none-match': image.headers.get('etag') } });
  assert.equal(cached.status, 304);
  const cleared = await call(server, 'DELETE', `/groups/${group.id}/avatar`, { token: owner.token });
  assert.equal(cleared.json.avatarUrl, undefined);
});

test('a notes chat is resettled by its owner\'s new device, and by nobody else', async () => {
  const owner = await member(server);
  const solo = await createGroup(server, owner, [], { isSolo: true, name: undefined });
  assert.equal(solo.isSolo, true);
  const stranger = await member(server);
  const body = { mlsGroupId: randomKey(), epoch: 1, commit: randomKey() };
  assert.equal((await call(server, 'POST', `/groups/${solo.id}/resettle`, { token: stranger.token, body })).status, 403);
  const login = await call(server, 'POST', '/auth/login', { body: { email: owner.email, authKey: owner.authKey, proofKey: randomKey() } });
  const fresh = { token: login.json.accessToken };
  const device = await addDevice(server, fresh);
  const resettled = await call(server, 'POST', `/groups/${solo.id}/resettle`, { token: fresh.token, body });
  assert.equal(resettled.status, 200);
  assert.equal(resettled.json.mlsGroupId, body.mlsGroupId);
  assert.deepEqual(resettled.json.members.map((m) => m.deviceId), [device.id]);
  const other = await createGroup(server, await member(server));
  const notSolo = await call(server, 'POST', `/groups/${other.id}/resettle`, {
    token: fresh.token, body: { ...body, mlsGroupId: randomKey() },
  });
  assert.equal(notSolo.status, 403);
});
