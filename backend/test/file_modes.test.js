'use strict';
// The data folder holds key hashes, the lookup pepper and live reset codes: only the service's
// user may read it. The server runs with an open umask here, so only the modes it sets itself count.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startServer, call, signingKey, register } = require('./support');

async function startWithOpenUmask(options) {
  const previous = process.umask(0);
  try {
    return await startServer([], options);
  } finally {
    process.umask(previous);
  }
}

// Every folder and file under the data folder, with its permission bits.
function modesUnder(folder) {
  const found = [[folder, fs.statSync(folder)]];
  for (const entry of fs.readdirSync(folder, { withFileTypes: true, recursive: true })) {
    const file = path.join(entry.path, entry.name);
    found.push([file, fs.statSync(file)]);
  }
  return found.map(([file, stat]) => ({ file: path.relative(folder, file) || '.', dir: stat.isDirectory(), mode: stat.mode & 0o777 }));
}

function assertPrivate(folder, expectedFiles) {
  const modes = modesUnder(folder);
  for (const name of expectedFiles) assert.ok(modes.some((m) => m.file === name), `${name} is written`);
  for (const { file, dir, mode } of modes) {
    assert.equal(mode.toString(8), dir ? '700' : '600', `${file} is the service's own`);
  }
}

// Writes what the service writes: the database and its log, a mail with a code, an attachment blob.
async function useEveryFile(server) {
  const user = await register(server);
  const upload = await call(server, 'POST', '/attachments/upload-url', { token: user.token, body: { sizeBytes: 4 } });
  const put = await call(server, 'PUT', upload.json.url, { raw: Buffer.from('abcd') });
  assert.equal(put.status, 200);
  await call(server, 'POST', '/auth/password/forgot', { body: { email: user.email } });
  return user;
}

const EXPECTED = ['kiveta.db', 'kiveta.db-wal', 'kiveta.db-shm', 'mail.log', 'pepper.key', 'blobs', 'maps'];

test('a new data folder and every file in it are private to the service', async () => {
  const parent = fs.mkdtempSync(path.join(os.tmpdir(), 'kiveta-modes-'));
  const server = await startWithOpenUmask({ dataDir: path.join(parent, 'data') });
  try {
    await useEveryFile(server);
    assertPrivate(server.dataDir, EXPECTED);
    assert.equal(fs.readdirSync(path.join(server.dataDir, 'blobs')).length, 1);
  } finally {
    await server.stop();
    fs.rmSync(parent, { recursive: true, force: true });
  }
});

test('a data folder left open by an earlier run is tightened on start', async () => {
  const first = await startServer();
  const user = await useEveryFile(first);
  const exited = new Promise((resolve) => first.child.once('exit', resolve));
  first.child.kill('SIGTERM');
  await exited;
  for (const { file, dir } of modesUnder(first.dataDir)) fs.chmodSync(path.join(first.dataDir, file), dir ? 0o755 : 0o644);
  fs.writeFileSync(path.join(first.dataDir, 'kiveta.db-wal'), '', { mode: 0o644 });
  fs.writeFileSync(path.join(first.dataDir, 'kiveta.db-shm'), '', { mode: 0o644 });

  const second = await startWithOpenUmask({ dataDir: first.dataDir });
  try {
    assertPrivate(second.dataDir, EXPECTED);
    const login = await call(second, 'POST', '/auth/login', {
      body: { email: user.email, authKey: user.authKey, proofKey: signingKey().publicKey },
    });
    assert.equal(login.status, 200, 'the tightened data still serves the account');
  } finally {
    await second.stop();
  }
});
