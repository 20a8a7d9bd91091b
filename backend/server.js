'use strict';
// Command line: node server.js --port 0 --data <folder> [--public-url URL] [--test-hooks]
//   [--access-ttl-seconds N] [--archive-limit-bytes N] [--attachment-limit-bytes N]. The first line of stdout is "listening 127.0.0.1:<port>".
const path = require('node:path');
const { startBackend } = require('./src/app');

function parseArgs(argv) {
  const options = { port: 0, dataDir: null, publicUrl: null, testHooks: false };
  for (let i = 0; i < argv.length; i += 1) {
    const arg = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${arg} needs a value`);
      i += 1;
      return argv[i];
    };
    if (arg === '--port') options.port = Number.parseInt(value(), 10);
    else if (arg === '--data') options.dataDir = path.resolve(value());
    else if (arg === '--public-url') options.publicUrl = value().replace(/\/+$/, '');
    else if (arg === '--test-hooks') options.testHooks = true;
    else if (arg === '--access-ttl-seconds') options.accessTtlMs = Number.parseInt(value(), 10) * 1000;
    else if (arg === '--archive-limit-bytes') options.archiveLimitBytes = Number.parseInt(value(), 10);
    else if (arg === '--attachment-limit-bytes') options.attachmentLimitBytes = Number.parseInt(value(), 10);
    else throw new Error(`unknown argument ${arg}`);
  }
  if (!options.dataDir) throw new Error('--data <folder> is required');
  if (!Number.isInteger(options.port) || options.port < 0 || options.port > 65535) throw new Error('bad --port');
  if ('accessTtlMs' in options && !(options.accessTtlMs > 0)) throw new Error('bad --access-ttl-seconds');
  if ('archiveLimitBytes' in options && !(options.archiveLimitBytes > 0)) throw new Error('bad --archive-limit-bytes');
  if ('attachmentLimitBytes' in options && !(options.attachmentLimitBytes > 0)) throw new Error('bad --attachment-limit-bytes');
  return options;
}

async function main() {
  let options;
  try {
    options = parseArgs(process.argv.slice(2));
  } catch (err) {
    process.stderr.write(`${err.message}\n`);
    process.exit(2);
  }
  const backend = await startBackend(options);
  process.stdout.write(`listening 127.0.0.1:${backend.port}\n`);
  const stop = () => {
    backend.close().then(() => process.exit(0), (err) => {
      process.stderr.write(`${err.stack}\n`);
      process.exit(1);
    });
  };
  process.once('SIGTERM', stop);
  process.once('SIGINT', stop);
}

main().catch((err) => {
  process.stderr.write(`${err.stack}\n`);
  process.exit(1);
});
