'use strict';
// Input the contract refuses: names with control characters, lone surrogates or broken UTF-8,
// page limits outside 1..500 and device kinds the service does not know. A refusal is a 400
// that leaves nothing stored.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { startServer, call, b64, randomKey, signingKey, register, addDevice, member, createGroup } = require('./support');

let server;
before(async () => {
  server = await startServer();
});
after(() => server.stop());

const HOSTILE_NAMES = [
  ['NUL', 'Eve\u0000Adam'],
  ['bell', 'Eve\u0007'],
  ['line feed', 'Eve\nAdam'],
  ['carriage return', 'Eve\rAdam'],
  ['tab', 'Eve\tAdam'],
  ['escape sequence', '\u001b[31mEve'],
  ['delete', 'Eve\u007f'],
  ['C1 next line', 'Eve\u0085Adam'],
  ['C1 control sequence introducer', 'Eve\u009b31m'],
  ['trailing line feed, gone after trimming', 'Eve\n'],
  ['lone high surrogate', 'Eve\ud83d'],
  ['lone low surrogate', '\ude00Eve'],
  ['reversed surrogate pair', 'Eve\ude00\ud83d'],
  ['line separator', 'Eve\u2028Adam'],
];

// Kept as sent: bidirectional controls are the display's to isolate, not the server's to refuse.
const FAIR_NAMES = [
  ['Latin with a diaeresis', 'Zoë', 'Zoë'],
  ['Cyrillic and an emoji', 'Ева 😀', 'Ева 😀'],
  ['emoji ZWJ sequence', '👩‍👩‍👧', '👩‍👩‍👧'],
  ['emoji with a variation selector', '❤️ Kira', '❤️ Kira'],
  ['right-to-left', 'مرحبا', 'مرحبا'],
  ['bidirectional override', 'Eve\u202egnp.exe', 'Eve\u202egnp.exe'],
  ['padding spaces', '  Padded  ', 'Padded'],
];

// The name-taking routes, each with a way to read the stored name back.
async function nameRoutes() {
  const owner = await member(server);
  const group = await createGroup(server, owner);
  const deviceOwner = await register(server);
  return [
    {
      route: 'POST /auth/register displayName',
      send: (name) => call(server, 'POST', '/auth/register', {
        body: { email: `n${crypto.randomBytes(6).toString('hex')}@example.test`, authKey: randomKey(),
          kdfSalt: b64(crypto.randomBytes(16)), displayName: name, username: `n${crypto.randomBytes(6).toString('hex')}`,
          proofKey: signingKey().publicKey },
      }),
      read: async (res) => (await call(server, 'GET', '/users/me', { token: res.json.accessToken })).json.displayName,
    },
    {
      route: 'POST /devices deviceName',
      send: (name) => call(server, 'POST', '/devices', {
        token: deviceOwner.token, body: { deviceName: name, signaturePublicKey: randomKey(), kind: 'desktop' },
      }),
      read: async () => (await call(server, 'GET', '/devices', { token: deviceOwner.token })).json.map((d) => d.deviceName).join(),
    },
    {
      route: 'POST /groups name',
      send: (name) => call(server, 'POST', '/groups', {
        token: owner.token, body: { isDirect: false, name, mlsGroupId: randomKey(), epoch: 1, commit: randomKey() },
      }),
      read: async (res) => (await call(server, 'GET', `/groups/${res.json.id}`, { token: owner.token })).json.name,
    },
    {
      route: 'PATCH /groups/<id> name',
      send: (name) => call(server, 'PATCH', `/groups/${group.id}`, { token: owner.token, body: { name } }),
      read: async () => (await call(server, 'GET', `/groups/${group.id}`, { token: owner.token })).json.name,
    },
  ];
}

test('every name-taking route refuses control characters and lone surrogates and keeps fair names intact', async () => {
  for (const { route, send, read } of await nameRoutes()) {
    const kept = await send('Kept');
    assert.ok(kept.status === 200 || kept.status === 201, route);
    const keptName = await read(kept);
    for (const [label, name] of HOSTILE_NAMES) {
      const res = await send(name);
      assert.equal(res.status, 400, `${route}: ${label}`);
      assert.equal(res.json.error, 'bad_request', `${route}: ${label}`);
      assert.equal(await read(kept), keptName, `${route}: ${label} changed nothing`);
    }
    for (const [label, name, stored] of FAIR_NAMES) {
      const res = await send(name);
      assert.ok(res.status === 200 || res.status === 201, `${route}: ${label} (${res.status})`);
      assert.equal(await read(res), stored, `${route}: ${label}`);
    }
  }
});

// Byte sequences that are not UTF-8; decoding would have made each a U+FFFD.
const BROKEN_UTF8 = [
  ['stray continuation byte', [0x80]],
  ['byte 0xff', [0xff]],
  ['bad continuation', [0xc3, 0x28]],
  ['overlong slash', [0xc0, 0xaf]],
  ['encoded surrogate', [0xed, 0xa0, 0x80]],
  ['truncated sequence', [0xe2, 0x82]],
  ['beyond U+10FFFF', [0xf4, 0x90, 0x80, 0x80]],
];

const withBytes = (before, bytes, rest) => Buffer.concat([Buffer.from(before), Buffer.from(bytes), Buffer.from(rest)]);
const rawJson = (user, method, route, raw) => call(server, method, route, {
  token: user.token, raw, headers: { 'content-type': 'application/json' },
});

test('a body that is not UTF-8 is refused, on the direct message route as through Express', async () => {
  const owner = await member(server);
  const group = await createGroup(server, owner);
  const messages = `/groups/${group.id}/messages`;
  let generation = 0;
  // An extra key is ignored once parsed, so only the byte check can refuse these posts.
  const post = (route, bytes) => rawJson(owner, 'POST', route,
    withBytes(`{"epoch":1,"generation":${generation++},"ciphertext":"${randomKey()}","note":"x`, bytes, '"}'));
  for (const [label, bytes] of BROKEN_UTF8) {
    const rename = await rawJson(owner, 'PATCH', `/groups/${group.id}`, withBytes('{"name":"Eve', bytes, '"}'));
    assert.equal(rename.status, 400, `rename: ${label}`);
    assert.equal(rename.json.error, 'bad_request');
    for (const route of [messages, `${messages}?via=express`]) {
      const res = await post(route, bytes);
      assert.equal(res.status, 400, `${route}: ${label}`);
      assert.equal(res.json.error, 'bad_request');
    }
  }
  assert.equal((await call(server, 'GET', `/groups/${group.id}`, { token: owner.token })).json.name, 'Trip');
  assert.deepEqual((await call(server, 'GET', messages, { token: owner.token })).json, []);
  assert.equal((await post(messages, Buffer.from('é'))).status, 201);
  assert.equal((await post(`${messages}?via=express`, Buffer.from('é'))).status, 201);
});

test('other text fields refuse control characters; letters keep their line breaks', async () => {
  const user = await member(server);
  const letter = { kind: 'idea', text: 'Line one\nLine two\twith a tab', anonymous: false, appBuild: '1', platform: 'linux' };
  const cases = [
    ['e-mail with NUL', 'POST', '/auth/kdf-params', { email: 'a\u0000b@example.test' }, 400],
    ['push token with a lone surrogate', 'POST', '/push/tokens', { platform: 'linux', token: 'abc\ud800' }, 400],
    ['letter with NUL', 'POST', '/feedback', { ...letter, text: 'Hi\u0000' }, 400],
    ['crash log with an escape', 'POST', '/feedback', { ...letter, crashLog: 'at main\n\u001b[2J' }, 400],
    ['platform with a line feed', 'POST', '/feedback', { ...letter, platform: 'linux\nroot' }, 400],
    ['letter of several lines', 'POST', '/feedback', letter, 201],
  ];
  for (const [label, method, route, body, status] of cases) {
    assert.equal((await call(server, method, route, { token: user.token, body })).status, status, label);
  }
});

test('a message page limit outside 1..500 is refused', async () => {
  const owner = await member(server);
  const group = await createGroup(server, owner);
  for (let generation = 0; generation < 3; generation += 1) {
    await call(server, 'POST', `/groups/${group.id}/messages`, {
      token: owner.token, body: { epoch: 1, generation, ciphertext: randomKey() },
    });
  }
  const page = (query) => call(server, 'GET', `/groups/${group.id}/messages?${query}`, { token: owner.token });
  for (const query of ['limit=0', 'limit=501', 'limit=-1', 'limit=1.5', 'limit=1e2', 'limit=', 'limit=two', 'limit=1&limit=2',
    'limit=%201', 'after=-1']) {
    const res = await page(query);
    assert.equal(res.status, 400, query);
    assert.equal(res.json.error, 'bad_request', query);
  }
  assert.deepEqual((await page('limit=1')).json.map((m) => m.seq), [1]);
  assert.deepEqual((await page('after=1&limit=500')).json.map((m) => m.seq), [2, 3]);
  assert.equal((await page('')).json.length, 3);
});

test('a device kind other than desktop or mobile stores nothing and leaves the session bound', async () => {
  const user = await register(server);
  const desktop = await addDevice(server, user);
  const group = await createGroup(server, user);
  for (const kind of ['tablet', 'Desktop', 'mobile ', '', 7, null, ['desktop']]) {
    const res = await call(server, 'POST', '/devices', {
      token: user.token, body: { deviceName: 'Phone', signaturePublicKey: randomKey(), kind },
    });
    assert.equal(res.status, 400, JSON.stringify(kind));
    assert.equal(res.json.error, 'bad_request');
  }
  assert.deepEqual((await call(server, 'GET', '/devices', { token: user.token })).json.map((d) => [d.id, d.kind]),
    [[desktop.id, 'desktop']]);
  // Group routes go by the session's bound device: a rebound session would not be a member.
  assert.equal((await call(server, 'GET', `/groups/${group.id}`, { token: user.token })).status, 200);
  const phone = await call(server, 'POST', '/devices', { token: user.token, body: { deviceName: 'Phone', signaturePublicKey: randomKey() } });
  assert.equal(phone.json.kind, 'mobile', 'no kind is a phone');
});
