'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startServer, call, randomKey, member, createGroup, openSocket, nextEvent, pause } = require('./support');

let server;
before(async () => {
  server = await startServer();
});
after(() => server.stop());

const post = (user, groupId, body) => call(server, 'POST', `/groups/${groupId}/messages`, { token: user.token, body });

test('messages get sequence numbers and notify the other member devices only', async () => {
  const [alice, bob, carol] = [await member(server), await member(server), await member(server)];
  const group = await createGroup(server, alice, [bob]);
  const sockets = await Promise.all([alice, bob, carol].map((u) => openSocket(server, u.token)));
  const first = await post(alice, group.id, { epoch: 1, generation: 0, ciphertext: randomKey() });
  assert.equal(first.status, 201);
  assert.equal(first.json.seq, 1);
  assert.ok(Date.parse(first.json.receivedAt));
  assert.deepEqual(await nextEvent(sockets[1], 'message:new'), { groupId: group.id, seq: 1 });
  const quiet = await post(bob, group.id, { epoch: 1, generation: 0, ciphertext: randomKey(), silent: true });
  assert.equal(quiet.json.seq, 2);
  assert.deepEqual(await nextEvent(sockets[0], 'message:new'), { groupId: group.id, seq: 2, silent: true });
  await pause(100);
  assert.equal(sockets[0].received.filter((e) => e.event === 'message:new').length, 1, 'no echo to the sender');
  assert.equal(sockets[2].received.length, 0);
  sockets.forEach((s) => s.close());

  const page = await call(server, 'GET', `/groups/${group.id}/messages?after=0&limit=1`, { token: bob.token });
  assert.equal(page.json.length, 1);
  assert.deepEqual(Object.keys(page.json[0]).sort(),
    ['ciphertext', 'deletedAt', 'epoch', 'generation', 'receivedAt', 'senderDeviceId', 'senderUserId', 'seq', 'silent']);
  assert.equal(page.json[0].senderUserId, alice.userId);
  const rest = await call(server, 'GET', `/groups/${group.id}/messages?after=1`, { token: bob.token });
  assert.deepEqual(rest.json.map((m) => [m.seq, m.silent]), [[2, true]]);
  const view = await call(server, 'GET', `/groups/${group.id}`, { token: bob.token });
  assert.equal(view.json.messageSeq, 2);
  assert.equal(view.json.messageCount, 2);
  assert.equal((await call(server, 'GET', `/groups/${group.id}/messages?after=x`, { token: bob.token })).status, 400);
});

test('conflicts tell a resend, a generation collision and an epoch ahead apart', async () => {
  const [alice, bob] = [await member(server), await member(server)];
  const group = await createGroup(server, alice, [bob]);
  const ciphertext = randomKey();
  const sent = await post(alice, group.id, { epoch: 1, generation: 7, ciphertext });
  const resend = await post(alice, group.id, { epoch: 1, generation: 7, ciphertext });
  assert.equal(resend.status, 409);
  assert.deepEqual({ seq: resend.json.seq, receivedAt: resend.json.receivedAt }, sent.json);
  const collision = await post(alice, group.id, { epoch: 1, generation: 7, ciphertext: randomKey() });
  assert.equal(collision.status, 409);
  assert.equal(collision.json.collision, true);
  const otherSender = await post(bob, group.id, { epoch: 1, generation: 7, ciphertext: randomKey() });
  assert.equal(otherSender.status, 201, 'each sender has its own generations');
  const ahead = await post(alice, group.id, { epoch: 2, generation: 0, ciphertext: randomKey() });
  assert.equal(ahead.status, 409);
  assert.equal(ahead.json.currentEpoch, 1);
  const cases = [
    { epoch: 1, generation: -1, ciphertext },
    { epoch: 1, generation: 1, ciphertext: 'not base64' },
    { epoch: 1, generation: 1, ciphertext, attachments: ['f'.repeat(32)] },
    { epoch: 1.5, generation: 1, ciphertext },
    { epoch: 1, generation: 1, ciphertext: Buffer.alloc(100 * 1024).toString('base64') },
  ];
  for (const body of cases) {
    const res = await post(alice, group.id, body);
    assert.ok(res.status === 400 || res.status === 413, JSON.stringify(body).slice(0, 80));
  }
});

test('a post answers alike whatever the form of its request', async () => {
  const [alice, bob] = [await member(server), await member(server)];
  const group = await createGroup(server, alice, [bob]);
  const socket = await openSocket(server, bob.token);
  let generation = 0;
  const good = () => JSON.stringify({ epoch: 1, generation: generation++, ciphertext: randomKey() });
  const json = { 'content-type': 'application/json' };
  const cases = [
    ['accepted', () => ({ raw: good(), headers: json }), 201, undefined],
    ['accepted with a charset', () => ({ raw: good(), headers: { 'content-type': 'application/json; charset=utf-8' } }), 201, undefined],
    ['malformed', () => ({ raw: '{"epoch": ', headers: json }), 400, 'bad_request'],
    ['not an object or array', () => ({ raw: '5', headers: json }), 400, 'bad_request'],
    ['a list', () => ({ raw: '[]', headers: json }), 400, 'bad_request'],
    ['empty', () => ({ raw: '', headers: json }), 400, 'bad_request'],
    ['another type', () => ({ raw: good(), headers: { 'content-type': 'text/plain' } }), 400, 'bad_request'],
    ['over the limit', () => ({ raw: JSON.stringify({ pad: 'x'.repeat(1024 * 1024) }), headers: json }), 413, 'too_large'],
    ['no bearer', () => ({ raw: good(), headers: json, token: null }), 401, 'unauthorized'],
  ];
  const seen = [];
  for (const [name, make, status, error] of cases) {
    for (const suffix of ['', '?form=query', '/']) {
      const { token = alice.token, ...request } = make();
      const res = await call(server, 'POST', `/groups/${group.id}/messages${suffix}`, { ...request, token: token ?? undefined });
      assert.equal(res.status, status, `${name} ${suffix}`);
      assert.equal(res.json.error, error, `${name} ${suffix}`);
      if (status === 201) seen.push(res.json.seq);
    }
  }
  assert.deepEqual(await nextEvent(socket, 'message:new', (p) => p.seq === seen.at(-1)), { groupId: group.id, seq: seen.at(-1) });
  socket.close();
});

test('only the sender\'s account deletes; members hear it and see it in the deleted list', async () => {
  const [alice, bob] = [await member(server), await member(server)];
  const group = await createGroup(server, alice, [bob]);
  await post(alice, group.id, { epoch: 1, generation: 0, ciphertext: randomKey() });
  await post(alice, group.id, { epoch: 1, generation: 1, ciphertext: randomKey() });
  assert.equal((await call(server, 'DELETE', `/groups/${group.id}/messages/1`, { token: bob.token })).status, 403);
  assert.equal((await call(server, 'DELETE', `/groups/${group.id}/messages/9`, { token: alice.token })).status, 404);
  assert.equal((await call(server, 'DELETE', `/groups/${group.id}/messages/x`, { token: alice.token })).status, 404);
  const socket = await openSocket(server, bob.token);
  assert.equal((await call(server, 'DELETE', `/groups/${group.id}/messages/1`, { token: alice.token })).status, 200);
  assert.deepEqual(await nextEvent(socket, 'message:deleted'), { groupId: group.id, seq: 1 });
  socket.close();
  assert.deepEqual((await call(server, 'GET', `/groups/${group.id}/messages/deleted`, { token: bob.token })).json, [1]);
  const listed = await call(server, 'GET', `/groups/${group.id}/messages`, { token: bob.token });
  assert.equal(listed.json[0].ciphertext, '');
  assert.ok(listed.json[0].deletedAt);
  assert.equal((await call(server, 'GET', `/groups/${group.id}`, { token: bob.token })).json.messageCount, 1);
  assert.equal((await call(server, 'DELETE', `/groups/${group.id}/messages/1`, { token: alice.token })).status, 200);
});

test('receipts: settings versions, revisions, and who hears which mode', async () => {
  const [alice, bob] = [await member(server), await member(server)];
  const group = await createGroup(server, alice, [bob]);
  const settings = await call(server, 'GET', '/receipts/settings', { token: alice.token });
  assert.deepEqual(settings.json, { enabled: true, version: 0 });
  const put = (body) => call(server, 'PUT', `/groups/${group.id}/receipts`, { token: alice.token, body });
  const receipt = { epoch: 1, mode: 'epoch', sealed: randomKey(), revision: 1, version: 0 };
  const bobSocket = await openSocket(server, bob.token);
  assert.deepEqual((await put(receipt)).json, { accepted: true, revision: 1 });
  const heard = await nextEvent(bobSocket, 'receipt:read');
  assert.equal(heard.deviceId, alice.device.id);
  assert.equal(heard.mode, 'epoch');
  assert.deepEqual((await put(receipt)).json, { accepted: false, revision: 1 });

  const aliceSocket = await openSocket(server, alice.token);
  const off = await call(server, 'PUT', '/receipts/settings', { token: alice.token, body: { enabled: false } });
  assert.deepEqual(off.json, { enabled: false, version: 1 });
  assert.deepEqual(await nextEvent(aliceSocket, 'receipts:settings'), { enabled: false, version: 1 });
  aliceSocket.close();
  const changed = await put({ ...receipt, revision: 2 });
  assert.equal(changed.status, 409);
  bobSocket.received.length = 0;
  assert.equal((await put({ ...receipt, mode: 'account', revision: 2, version: 1 })).json.accepted, true);
  await pause(150);
  assert.ok(!bobSocket.received.some((e) => e.event === 'receipt:read'), 'account-mode receipts stay in the account');
  bobSocket.close();
  const bobView = await call(server, 'GET', `/groups/${group.id}/receipts`, { token: bob.token });
  assert.deepEqual(bobView.json, []);
  const aliceView = await call(server, 'GET', `/groups/${group.id}/receipts`, { token: alice.token });
  assert.deepEqual(aliceView.json.map((r) => [r.deviceId, r.mode, r.revision]), [[alice.device.id, 'account', 2]]);
});

test('receipts are refused in groups of more than 20 people', async () => {
  const owner = await member(server);
  const people = [];
  for (let i = 0; i < 20; i += 1) people.push(await member(server));
  const group = await createGroup(server, owner, people);
  const res = await call(server, 'PUT', `/groups/${group.id}/receipts`, {
    token: owner.token, body: { epoch: 1, mode: 'epoch', sealed: randomKey(), revision: 1, version: 0 },
  });
  assert.equal(res.status, 422);
});
