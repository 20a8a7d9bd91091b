'use strict';
// Test fixture: starts the real server as a child process on a free loopback port, and small
// clients for REST, signed refreshes, accounts and realtime sockets.
const { spawn } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const { io } = require('socket.io-client');

const SERVER = path.join(__dirname, '..', 'server.js');
const PORT_LINE = /^listening 127\.0\.0\.1:(\d+)$/;

// `dataDir` starts it on a folder of an earlier run instead of a fresh one.
async function startServer(extraArgs = [], { testHooks = true, dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'kiveta-backend-')) } = {}) {
  const hooks = testHooks ? ['--test-hooks'] : [];
  const child = spawn(process.execPath, [SERVER, '--port', '0', '--data', dataDir, ...hooks, ...extraArgs], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const port = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('server did not start in 10 s')), 10000);
    child.once('exit', (code) => reject(new Error(`server exited with ${code}`)));
    readline.createInterface({ input: child.stdout }).once('line', (line) => {
      clearTimeout(timer);
      const match = PORT_LINE.exec(line);
      if (match) resolve(Number(match[1]));
      else reject(new Error(`unexpected first line: ${line}`));
    });
  });
  const origin = `http://127.0.0.1:${port}`;
  return {
    port,
    origin,
    base: `${origin}/api`,
    dataDir,
    child,
    async stop() {
      if (child.exitCode === null) {
        const exited = new Promise((resolve) => child.once('exit', resolve));
        child.kill('SIGTERM');
        await exited;
      }
      fs.rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

async function call(server, method, route, { token, body, headers = {}, raw } = {}) {
  const init = { method, headers: { ...headers } };
  if (token) init.headers.authorization = `Bearer ${token}`;
  if (raw !== undefined) {
    init.body = raw;
  } else if (body !== undefined) {
    init.headers['content-type'] = 'application/json';
    init.body = typeof body === 'string' ? body : JSON.stringify(body);
  }
  const url = route.startsWith('http') ? route : `${server.base}${route}`;
  const res = await fetch(url, init);
  const bytes = Buffer.from(await res.arrayBuffer());
  let json = null;
  try {
    json = bytes.length ? JSON.parse(bytes.toString('utf8')) : null;
  } catch {
    json = null;
  }
  return { status: res.status, headers: res.headers, json, bytes };
}

const b64 = (buffer) => Buffer.from(buffer).toString('base64');
const randomKey = () => b64(crypto.randomBytes(32));

function signingKey() {
  const { publicKey, privateKey } = crypto.generateKeyPairSync('ed25519');
  const raw = publicKey.export({ format: 'der', type: 'spki' }).subarray(12);
  return { publicKey: b64(raw), sign: (text) => b64(crypto.sign(null, Buffer.from(text, 'utf8'), privateKey)) };
}

function refreshBody(session, proof, requestId = crypto.randomBytes(16).toString('hex')) {
  const digest = crypto.createHash('sha256').update(session.refreshToken, 'utf8').digest('hex');
  return {
    refreshToken: session.refreshToken,
    requestId,
    proof: proof.sign(`kiveta-refresh-v1:${digest}:${requestId}`),
    proofKey: proof.publicKey,
  };
}

let accountCounter = 0;

// Registers a fresh account; returns its keys and session.
async function register(server, overrides = {}) {
  accountCounter += 1;
  const tag = `${process.pid}x${accountCounter}x${crypto.randomBytes(3).toString('hex')}`;
  const proof = signingKey();
  const account = {
    email: `user${tag}@example.test`,
    username: `u${tag}`.toLowerCase().replace(/[^a-z0-9_]/g, '_'),
    displayName: `User ${accountCounter}`,
    authKey: randomKey(),
    kdfSalt: b64(crypto.randomBytes(16)),
    ...overrides,
  };
  const res = await call(server, 'POST', '/auth/register', {
    body: { email: account.email, authKey: account.authKey, kdfSalt: account.kdfSalt, displayName: account.displayName,
      username: account.username, proofKey: proof.publicKey },
  });
  if (res.status !== 201) throw new Error(`register failed: ${res.status} ${JSON.stringify(res.json)}`);
  return { ...account, proof, session: res.json, token: res.json.accessToken, userId: res.json.userId };
}

function lastMailCode(server, to, kind) {
  const file = path.join(server.dataDir, 'mail.log');
  const lines = fs.readFileSync(file, 'utf8').trim().split('\n').reverse();
  for (const line of lines) {
    const entry = JSON.parse(line);
    if (entry.to === to && entry.kind === kind) return entry.code;
  }
  return null;
}

// Connects a realtime socket and records every event it receives.
function connectSocket(server, token) {
  const socket = io(`${server.origin}/realtime`, {
    transports: ['websocket'],
    auth: { token, renews: true },
    reconnection: false,
    forceNew: true,
  });
  socket.received = [];
  socket.onAny((event, payload) => socket.received.push({ event, payload }));
  const ready = new Promise((resolve, reject) => {
    socket.once('connect', () => resolve(socket));
    socket.once('connect_error', reject);
  });
  return { socket, ready };
}

async function openSocket(server, token) {
  const { ready } = connectSocket(server, token);
  return ready;
}

// Waits until the socket got `event` matching `predicate`, or fails after `ms`.
function nextEvent(socket, event, predicate = () => true, ms = 3000) {
  const seen = socket.received.find((e) => e.event === event && predicate(e.payload));
  if (seen) return Promise.resolve(seen.payload);
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      socket.offAny(listener);
      reject(new Error(`no ${event} within ${ms} ms`));
    }, ms);
    const listener = (name, payload) => {
      if (name === event && predicate(payload)) {
        clearTimeout(timer);
        socket.offAny(listener);
        resolve(payload);
      }
    };
    socket.onAny(listener);
  });
}

// Registers a device for the user's session (desktop unless kind says otherwise).
async function addDevice(server, user, kind = 'desktop') {
  const res = await call(server, 'POST', '/devices', {
    token: user.token,
    body: { deviceName: kind === 'desktop' ? 'Windows' : 'Phone', signaturePublicKey: randomKey(), ...(kind === 'desktop' ? { kind } : {}) },
  });
  if (res.status !== 201) throw new Error(`device failed: ${res.status} ${JSON.stringify(res.json)}`);
  return res.json;
}

// A signed-in account with one registered device and a few key packages.
async function member(server, kind = 'desktop') {
  const user = await register(server);
  user.device = await addDevice(server, user, kind);
  await call(server, 'POST', '/key-packages', { token: user.token, body: { packages: [randomKey(), randomKey()], lastResort: randomKey() } });
  return user;
}

// Creates a group of the owner's device with welcomes for the other users' devices.
async function createGroup(server, owner, others = [], extra = {}) {
  const res = await call(server, 'POST', '/groups', {
    token: owner.token,
    body: {
      isDirect: false, name: 'Trip', mlsGroupId: randomKey(), epoch: 1, commit: randomKey(),
      ...(others.length ? { welcome: randomKey(), welcomeFor: others.map((o) => o.device.id) } : {}),
      ...extra,
    },
  });
  if (res.status !== 201) throw new Error(`group failed: ${res.status} ${JSON.stringify(res.json)}`);
  return res.json;
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

module.exports = {
  startServer,
  call,
  b64,
  randomKey,
  signingKey,
  refreshBody,
  register,
  lastMailCode,
  connectSocket,
  openSocket,
  nextEvent,
  pause,
  addDevice,
  member,
  createGroup,
};
