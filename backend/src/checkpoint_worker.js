'use strict';
// Worker thread: checkpoints the database log on its own connection, off the request thread.
// A passive checkpoint never holds up the writer, but while writes keep coming it never finishes
// the whole log, and only a finished log starts over. Past LOG_LIMIT_FRAMES the worker catches up
// once more and asks the writer's own connection to restart the log (see startCheckpoints), which
// then has next to nothing left to copy.
const { workerData, parentPort } = require('node:worker_threads');
const Database = require('better-sqlite3');

const INTERVAL_MS = 100;
const LOG_LIMIT_FRAMES = 16384;

const db = new Database(workerData.file, { fileMustExist: true });

function checkpoint() {
  const [{ log }] = db.pragma('wal_checkpoint(PASSIVE)');
  return log;
}

const timer = setInterval(() => {
  try {
    if (checkpoint() > LOG_LIMIT_FRAMES) {
      checkpoint();
      parentPort.postMessage('restart');
    }
  } catch (err) {
    if (err.code !== 'SQLITE_BUSY') throw err;
  }
}, INTERVAL_MS);

parentPort.once('message', () => {
  clearInterval(timer);
  db.close();
  parentPort.close();
});
