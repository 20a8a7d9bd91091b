'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { startServer, call, randomKey, member, createGroup } = require('./support');

let server;
before(async () => {
  server = await startServer();
});
after(() => server.stop());

async function upload(user, data) {
  const slot = await call(server, 'POST', '/attachments/upload-url', { token: user.token, body: { sizeBytes: data.length } });
  assert.equal(slot.status, 200);
  assert.ok(slot.json.url.startsWith(`${server.base}/blobs/${slot.json.storageKey}?`));
  const put = await call(server, 'PUT', slot.json.url, { raw: data, headers: { 'content-type': 'application/octet-stream' } });
  assert.equal(put.status, 200);
  return slot.json;
}

test('attachments go up and down through signed URLs, with ranges', async () => {
  const [alice, bob, eve] = [await member(server), await member(server), await member(server)];
  const data = crypto.randomBytes(70000);
  const { storageKey, url } = await upload(alice, data);
  assert.equal((await call(server, 'PUT', url, { raw: data })).status, 409);
  const downloadUrl = (user) => call(server, 'GET', `/attachments/${storageKey}/download-url`, { token: user.token });
  assert.equal((await downloadUrl(bob)).status, 404, 'not shared with bob yet');

  const group = await createGroup(server, alice, [bob]);
  await call(server, 'POST', `/groups/${group.id}/messages`, {
    token: alice.token, body: { epoch: 1, generation: 0, ciphertext: randomKey(), attachments: [storageKey] },
  });
  const link = await downloadUrl(bob);
  assert.equal(link.status, 200);
  assert.equal((await downloadUrl(eve)).status, 404);
  const whole = await call(server, 'GET', link.json.url);
  assert.deepEqual(whole.bytes, data);
  const part = await call(server, 'GET', link.json.url, { headers: { range: 'bytes=65536-' } });
  assert.equal(part.status, 206);
  assert.equal(part.headers.get('content-range'), `bytes 65536-69999/70000`);
  assert.deepEqual(part.bytes, data.subarray(65536));
  assert.equal((await call(server, 'GET', link.json.url, { headers: { range: 'bytes=80000-' } })).status, 416);
  const forged = link.json.url.replace(/sig=[0-9a-f]+/, `sig=${'0'.repeat(64)}`);
  assert.equal((await call(server, 'GET', forged)).status, 403);
  const otherKey = link.json.url.replace(storageKey, '0'.repeat(32));
  assert.equal((await call(server, 'GET', otherKey)).status, 403);
});

test('uploads must match the announced size and stay within the limit', async () => {
  const alice = await member(server);
  const slot = await call(server, 'POST', '/attachments/upload-url', { token: alice.token, body: { sizeBytes: 10 } });
  assert.equal((await call(server, 'PUT', slot.json.url, { raw: Buffer.alloc(11) })).status, 400);
  assert.equal((await call(server, 'PUT', slot.json.url, { raw: Buffer.alloc(10) })).status, 200);
  const huge = await call(server, 'POST', '/attachments/upload-url', { token: alice.token, body: { sizeBytes: 101 * 1024 * 1024 } });
  assert.equal(huge.status, 413);
  assert.equal((await call(server, 'POST', '/attachments/upload-url', { token: alice.token, body: { sizeBytes: 0 } })).status, 400);
});

test('the map host serves a schema 1 manifest and region files that resume by range', async () => {
  const manifest = await call(server, 'GET', `${server.origin}/maps/manifest.json`);
  assert.equal(manifest.json.schema, 1);
  assert.ok(manifest.json.regions.length >= 2);
  for (const region of manifest.json.regions) {
    const file = await call(server, 'GET', region.url);
    assert.equal(file.bytes.length, region.bytes);
    assert.equal(crypto.createHash('sha256').update(file.bytes).digest('hex'), region.sha256);
    assert.equal(file.bytes.subarray(0, 7).toString('ascii'), 'PMTiles');
    assert.equal(file.bytes[7], 3);
    const rest = await call(server, 'GET', region.url, { headers: { range: 'bytes=1000-' } });
    assert.equal(rest.status, 206);
    assert.deepEqual(rest.bytes, file.bytes.subarray(1000));
  }
});
