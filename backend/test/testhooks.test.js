'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const http = require('node:http');
const { startServer, call, register, openSocket } = require('./support');

let server;
before(async () => {
  server = await startServer();
});
after(() => server.stop());

test('injected faults answer, delay or drop the next matching requests, then stop', async () => {
  const user = await register(server);
  const inject = (body) => call(server, 'POST', '/_test/faults', { body });
  await inject({ path: '/users/me', status: 503, count: 2 });
  const statuses = [];
  for (let i = 0; i < 3; i += 1) statuses.push((await call(server, 'GET', '/users/me', { token: user.token })).status);
  assert.deepEqual(statuses, [503, 503, 200]);

  await inject({ path: '/users/me', delayMs: 300 });
  const started = Date.now();
  assert.equal((await call(server, 'GET', '/users/me', { token: user.token })).status, 200);
  assert.ok(Date.now() - started >= 300);

  await inject({ path: '/users/me', drop: true });
  await assert.rejects(call(server, 'GET', '/users/me', { token: user.token }));
  await inject({ path: '/users', method: 'POST', status: 500 });
  assert.equal((await call(server, 'GET', '/users/me', { token: user.token })).status, 200, 'other methods pass');
  await call(server, 'DELETE', '/_test/faults');
  assert.equal((await call(server, 'GET', '/users/me', { token: user.token })).status, 200);
});

test('a cut reply sends its head and its first bytes, then closes', async () => {
  const user = await register(server);
  const data = crypto.randomBytes(200000);
  const slot = (await call(server, 'POST', '/attachments/upload-url', { token: user.token, body: { sizeBytes: data.length } })).json;
  await call(server, 'PUT', slot.url, { raw: data });
  const link = (await call(server, 'GET', `/attachments/${slot.storageKey}/download-url`, { token: user.token })).json.url;
  await call(server, 'POST', '/_test/faults', { body: { path: '/blobs/', method: 'GET', cutAfterBytes: 70000 } });
  const received = await new Promise((resolve) => {
    const request = http.get(link, (res) => {
      let bytes = 0;
      res.on('data', (chunk) => { bytes += chunk.length; });
      res.on('close', () => resolve({ status: res.statusCode, bytes, complete: res.complete }));
    });
    request.on('error', () => {});
  });
  assert.deepEqual(received, { status: 200, bytes: 70000, complete: false });
  assert.deepEqual((await call(server, 'GET', link)).bytes, data, 'the next request is whole');
});

test('the mail hook and the socket drop serve the client tests', async () => {
  const user = await register(server);
  const mail = await call(server, 'GET', `/_test/mail?email=${encodeURIComponent(user.email)}&kind=verify`);
  assert.match(mail.json.code, /^\d{6}$/);
  const socket = await openSocket(server, user.token);
  const closed = new Promise((resolve) => socket.once('disconnect', resolve));
  await call(server, 'POST', '/_test/realtime/drop', { body: { userId: user.userId } });
  assert.equal(await closed, 'io server disconnect');
  const cutSocket = await openSocket(server, user.token);
  const cut = new Promise((resolve) => cutSocket.once('disconnect', resolve));
  await call(server, 'POST', '/_test/realtime/drop', { body: { userId: user.userId, cut: true } });
  assert.equal(await cut, 'transport close');
});

test('without the flag no test route exists', async () => {
  const plain = await startServer([], { testHooks: false });
  try {
    const user = await register(plain);
    const res = await call(plain, 'POST', '/_test/faults', { token: user.token, body: { path: '/', status: 500 } });
    assert.equal(res.status, 404);
    assert.equal(res.json.error, 'route_unknown');
  } finally {
    await plain.stop();
  }
});
