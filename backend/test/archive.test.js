'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { startServer, call, b64, member, openSocket, nextEvent } = require('./support');

let server;
before(async () => {
  server = await startServer(['--archive-limit-bytes', '4096']);
});
after(() => server.stop());

const entryKey = () => crypto.randomBytes(24).toString('base64url');

test('entries are stored, paged by seq with download URLs, replaced and deleted', async () => {
  const user = await member(server);
  const blobs = [crypto.randomBytes(100), crypto.randomBytes(120), crypto.randomBytes(50)];
  const keys = blobs.map(() => entryKey());
  for (let i = 0; i < blobs.length; i += 1) {
    const put = await call(server, 'PUT', `/archive/${keys[i]}`, { token: user.token, body: { blob: b64(blobs[i]) } });
    assert.deepEqual(put.json, { stored: true });
  }
  const page = await call(server, 'GET', '/archive?after=0', { token: user.token });
  assert.deepEqual(page.json.entries.map((e) => e.entryKey), keys);
  assert.equal(page.json.nextAfter, undefined);
  const download = await call(server, 'GET', page.json.entries[1].url);
  assert.deepEqual(download.bytes, blobs[1]);
  const after = await call(server, 'GET', `/archive?after=${page.json.entries[0].seq}`, { token: user.token });
  assert.equal(after.json.entries.length, 2);
  assert.deepEqual((await call(server, 'GET', '/archive/usage', { token: user.token })).json, { bytes: 270, limitBytes: 4096 });

  await call(server, 'DELETE', `/archive/${keys[0]}`, { token: user.token });
  const other = await member(server);
  assert.deepEqual((await call(server, 'GET', '/archive', { token: other.token })).json.entries, []);
  assert.equal((await call(server, 'GET', '/archive', { token: user.token })).json.entries.length, 2);
  assert.equal((await call(server, 'PUT', '/archive/short', { token: user.token, body: { blob: b64(blobs[0]) } })).status, 404);
});

test('a full archive answers archive_full; turned off it answers archive_off and forgets its entries', async () => {
  const user = await member(server);
  const big = b64(crypto.randomBytes(3000));
  assert.equal((await call(server, 'PUT', `/archive/${entryKey()}`, { token: user.token, body: { blob: big } })).status, 200);
  const full = await call(server, 'PUT', `/archive/${entryKey()}`, { token: user.token, body: { blob: big } });
  assert.equal(full.status, 413);
  assert.equal(full.json.error, 'archive_full');
  const off = await call(server, 'PUT', '/archive/settings', { token: user.token, body: { enabled: false } });
  assert.deepEqual(off.json, { enabled: false, removedEntries: 1 });
  assert.deepEqual((await call(server, 'GET', '/archive/settings', { token: user.token })).json, { enabled: false });
  const refused = await call(server, 'PUT', `/archive/${entryKey()}`, { token: user.token, body: { blob: big } });
  assert.equal(refused.json.error, 'archive_off');
  const layout = await call(server, 'PUT', '/archive/layout', { token: user.token, body: { blob: big, baseVersion: 0 } });
  assert.equal(layout.json.error, 'archive_off');
});

test('the layout is written against its base version and announced to the account', async () => {
  const user = await member(server);
  assert.deepEqual((await call(server, 'GET', '/archive/layout', { token: user.token })).json, { version: 0 });
  const socket = await openSocket(server, user.token);
  const blob = b64(crypto.randomBytes(40));
  const first = await call(server, 'PUT', '/archive/layout', { token: user.token, body: { blob, baseVersion: 0 } });
  assert.deepEqual(first.json, { version: 1 });
  assert.deepEqual(await nextEvent(socket, 'layout:changed'), { version: 1 });
  socket.close();
  const stale = await call(server, 'PUT', '/archive/layout', { token: user.token, body: { blob, baseVersion: 0 } });
  assert.equal(stale.status, 409);
  assert.equal(stale.json.error, 'layout_stale');
  assert.deepEqual((await call(server, 'GET', '/archive/layout', { token: user.token })).json, { version: 1, blob });
});
