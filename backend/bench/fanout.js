'use strict';
// Benchmark: sustained message posts into one group whose member devices each hold a realtime
// socket (100 by default). The sockets live in worker threads so that the listening side does not
// limit the figure. Loopback only, bounded in count and time. Prints one BENCH line per figure.
//   node bench/fanout.js [--messages N] [--sockets N] [--concurrency N] [--workers N] [--posters N]
const fs = require('node:fs');
const { performance } = require('node:perf_hooks');
const { Worker, isMainThread, parentPort, workerData } = require('node:worker_threads');
const support = require('../test/support');

const TIME_LIMIT_MS = 120000;
const now = () => performance.timeOrigin + performance.now();

function option(name, fallback) {
  const index = process.argv.indexOf(`--${name}`);
  return index > 0 ? Number(process.argv[index + 1]) : fallback;
}

// Worker: opens its sockets, then reports every arrival as [seq, time] once all are in.
async function listen({ server, tokens, expected }) {
  const sockets = await Promise.all(tokens.map((token) => support.openSocket(server, token)));
  const arrivals = [];
  for (const socket of sockets) {
    socket.offAny();
    socket.on('message:new', ({ seq }) => {
      arrivals.push([seq, now()]);
      if (arrivals.length === expected) {
        sockets.forEach((s) => s.close());
        parentPort.postMessage({ arrivals });
      }
    });
  }
  parentPort.postMessage({ ready: true });
}

// Worker: posts its share of the messages with `concurrency` requests in flight.
async function post({ server, token, groupId, count, concurrency, firstGeneration }) {
  const sent = [];
  let next = 0;
  async function loop() {
    while (next < count) {
      const generation = firstGeneration + next;
      next += 1;
      const t0 = now();
      const res = await support.call(server, 'POST', `/groups/${groupId}/messages`, {
        token, body: { epoch: 1, generation, ciphertext: support.randomKey() },
      });
      if (res.status !== 201) throw new Error(`post failed: ${res.status}`);
      sent.push([res.json.seq, t0, now() - t0]);
    }
  }
  await Promise.all(Array.from({ length: concurrency }, loop));
  parentPort.postMessage({ sent });
}

// CPU time (user + system) the server process has used, in ms; null where /proc is not available.
function serverCpuMs(child) {
  try {
    const fields = fs.readFileSync(`/proc/${child.pid}/stat`, 'utf8').split(') ')[1].split(' ');
    return ((Number(fields[11]) + Number(fields[12])) * 1000) / 100;
  } catch {
    return null;
  }
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];

async function inBatches(count, size, make) {
  const out = [];
  for (let i = 0; i < count; i += size) {
    out.push(...(await Promise.all(Array.from({ length: Math.min(size, count - i) }, () => make()))));
  }
  return out;
}

function startListeners(server, listeners, workers, messages) {
  const groups = Array.from({ length: workers }, (_, w) => listeners.filter((_, i) => i % workers === w));
  return groups.filter((g) => g.length).map((group) => {
    const worker = new Worker(__filename, {
      workerData: { role: 'listen', server: { origin: server.origin }, tokens: group.map((u) => u.token), expected: group.length * messages },
    });
    const ready = new Promise((resolve) => worker.once('message', resolve));
    const done = ready.then(() => new Promise((resolve, reject) => {
      worker.once('message', ({ arrivals }) => resolve(arrivals));
      worker.once('error', reject);
    }));
    return { ready, done, worker };
  });
}

async function main() {
  const messages = option('messages', 6000);
  const sockets = option('sockets', 100);
  const concurrency = option('concurrency', 16);
  const workers = option('workers', 10);
  const posters = option('posters', 4);
  const server = await support.startServer();
  const deadline = setTimeout(() => {
    process.stderr.write('benchmark exceeded its time limit\n');
    server.child.kill('SIGTERM');
    process.exit(1);
  }, TIME_LIMIT_MS);
  try {
    const sender = await support.member(server);
    const listeners = await inBatches(sockets, 10, () => support.member(server));
    const group = await support.createGroup(server, sender, listeners);
    const pools = startListeners(server, listeners, workers, messages);
    await Promise.all(pools.map((p) => p.ready));

    const started = now();
    const cpuBefore = serverCpuMs(server.child);
    const share = Math.ceil(messages / posters);
    const results = await Promise.all(Array.from({ length: posters }, (_, p) => new Promise((resolve, reject) => {
      const worker = new Worker(__filename, {
        workerData: {
          role: 'post', server: { base: server.base }, token: sender.token, groupId: group.id,
          count: Math.min(share, messages - p * share), concurrency: Math.ceil(concurrency / posters), firstGeneration: p * share,
        },
      });
      worker.once('message', ({ sent }) => worker.terminate().then(() => resolve(sent)));
      worker.once('error', reject);
    })));
    const postedIn = now() - started;
    const sent = results.flat();
    const sentAt = new Map(sent.map(([seq, t0]) => [seq, t0]));
    const postTimes = sent.map(([, , took]) => took);
    const arrivals = (await Promise.all(pools.map((p) => p.done))).flat();
    const cpuUsed = serverCpuMs(server.child) - cpuBefore;
    const lastArrival = arrivals.reduce((max, [, at]) => Math.max(max, at), started);
    await Promise.all(pools.map((p) => p.worker.terminate()));

    postTimes.sort((a, b) => a - b);
    const deliveries = arrivals.map(([seq, at]) => at - sentAt.get(seq)).sort((a, b) => a - b);
    const rate = messages / ((Math.max(lastArrival, started + postedIn) - started) / 1000);
    process.stdout.write(`BENCH backend_message_posts_fanout_${sockets} ${rate.toFixed(0)} msg/s target >= 2000\n`);
    if (deliveries.length) {
      process.stdout.write(`BENCH backend_fanout_delivery_p99 ${percentile(deliveries, 99).toFixed(1)} ms target < 50\n`);
    }
    process.stdout.write(`BENCH backend_post_roundtrip_p99 ${percentile(postTimes, 99).toFixed(1)} ms target < 50\n`);
    process.stdout.write(`# ${messages} posts in ${postedIn.toFixed(0)} ms, ${arrivals.length} deliveries, concurrency ${concurrency}`
      + `${Number.isFinite(cpuUsed) ? `, server CPU ${((cpuUsed * 1000) / messages).toFixed(0)} us per post` : ''}\n`);
  } finally {
    clearTimeout(deadline);
    await server.stop();
  }
}

if (isMainThread) {
  main().catch((err) => {
    process.stderr.write(`${err.stack}\n`);
    process.exit(1);
  });
} else if (workerData.role === 'listen') {
  listen(workerData);
} else {
  post(workerData);
}
