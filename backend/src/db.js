'use strict';
// SQLite storage of the service: one database file under the data folder, WAL mode.
const path = require('node:path');
const { Worker } = require('node:worker_threads');
const Database = require('better-sqlite3');
const { privateFile } = require('./private_files');

const SCHEMA = `
CREATE TABLE IF NOT EXISTS accounts (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  email_verified INTEGER NOT NULL DEFAULT 0,
  username TEXT NOT NULL UNIQUE,
  display_name TEXT NOT NULL,
  auth_salt BLOB NOT NULL,
  auth_hash BLOB NOT NULL,
  auth_index TEXT NOT NULL UNIQUE,
  kdf_salt TEXT NOT NULL,
  kdf_memory INTEGER NOT NULL,
  kdf_iterations INTEGER NOT NULL,
  kdf_parallelism INTEGER NOT NULL,
  kdf_length INTEGER NOT NULL,
  envelope TEXT,
  identity_public_key TEXT,
  avatar_id TEXT,
  receipts_enabled INTEGER NOT NULL DEFAULT 1,
  receipts_version INTEGER NOT NULL DEFAULT 0,
  archive_enabled INTEGER NOT NULL DEFAULT 1,
  archive_seq INTEGER NOT NULL DEFAULT 0,
  layout_blob TEXT,
  layout_version INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS sessions (
  id TEXT PRIMARY KEY,
  account_id TEXT NOT NULL REFERENCES accounts(id),
  access_hash TEXT NOT NULL UNIQUE,
  access_expires INTEGER NOT NULL,
  refresh_hash TEXT NOT NULL UNIQUE,
  refresh_expires INTEGER NOT NULL,
  prev_refresh_hash TEXT,
  last_request_id TEXT,
  last_refresh_at INTEGER,
  proof_key TEXT,
  device_id TEXT,
  state TEXT NOT NULL DEFAULT 'active',
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS sessions_prev ON sessions(prev_refresh_hash);
CREATE INDEX IF NOT EXISTS sessions_account ON sessions(account_id);
CREATE INDEX IF NOT EXISTS sessions_device ON sessions(device_id);
CREATE TABLE IF NOT EXISTS codes (
  account_id TEXT NOT NULL,
  kind TEXT NOT NULL,
  code_hash TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (account_id, kind)
);
CREATE TABLE IF NOT EXISTS devices (
  id TEXT PRIMARY KEY,
  account_id TEXT NOT NULL REFERENCES accounts(id),
  name TEXT NOT NULL,
  kind TEXT NOT NULL,
  signature_public_key TEXT NOT NULL UNIQUE,
  linked INTEGER NOT NULL,
  replaced_previous INTEGER NOT NULL DEFAULT 0,
  identity_signature TEXT,
  identity_generation INTEGER,
  identity_announced INTEGER NOT NULL DEFAULT 0,
  active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS devices_account ON devices(account_id, active);
CREATE TABLE IF NOT EXISTS key_packages (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  device_id TEXT NOT NULL,
  payload TEXT NOT NULL,
  last_resort INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS key_packages_device ON key_packages(device_id, last_resort);
CREATE TABLE IF NOT EXISTS device_links (
  id TEXT PRIMARY KEY,
  account_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  state TEXT NOT NULL DEFAULT 'pending'
);
CREATE TABLE IF NOT EXISTS groups (
  id TEXT PRIMARY KEY,
  mls_group_id TEXT NOT NULL UNIQUE,
  epoch INTEGER NOT NULL,
  is_direct INTEGER NOT NULL,
  is_solo INTEGER NOT NULL,
  owner_account_id TEXT,
  direct_key TEXT,
  name TEXT,
  avatar_id TEXT,
  seq INTEGER NOT NULL DEFAULT 0,
  message_count INTEGER NOT NULL DEFAULT 0,
  last_message_at TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS groups_direct ON groups(direct_key);
CREATE TABLE IF NOT EXISTS group_members (
  group_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  account_id TEXT NOT NULL,
  joined_at_seq INTEGER NOT NULL,
  position INTEGER NOT NULL,
  PRIMARY KEY (group_id, device_id)
);
CREATE INDEX IF NOT EXISTS group_members_device ON group_members(device_id);
CREATE INDEX IF NOT EXISTS group_members_order ON group_members(group_id, position, device_id);
CREATE INDEX IF NOT EXISTS group_members_account ON group_members(account_id);
CREATE TABLE IF NOT EXISTS pending_removals (
  group_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  account_id TEXT NOT NULL,
  PRIMARY KEY (group_id, device_id)
);
CREATE TABLE IF NOT EXISTS commits (
  group_id TEXT NOT NULL,
  epoch INTEGER NOT NULL,
  payload TEXT NOT NULL,
  device_id TEXT NOT NULL,
  PRIMARY KEY (group_id, epoch)
);
CREATE TABLE IF NOT EXISTS invites (
  id TEXT PRIMARY KEY,
  group_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  payload TEXT NOT NULL,
  epoch INTEGER NOT NULL,
  acked INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS invites_device ON invites(device_id, acked);
CREATE TABLE IF NOT EXISTS messages (
  group_id TEXT NOT NULL,
  seq INTEGER NOT NULL,
  sender_device_id TEXT NOT NULL,
  sender_account_id TEXT NOT NULL,
  epoch INTEGER NOT NULL,
  generation INTEGER NOT NULL,
  ciphertext TEXT NOT NULL,
  received_at TEXT NOT NULL,
  deleted_at TEXT,
  silent INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (group_id, seq),
  UNIQUE (group_id, sender_device_id, epoch, generation)
);
CREATE TABLE IF NOT EXISTS message_attachments (
  group_id TEXT NOT NULL,
  storage_key TEXT NOT NULL,
  PRIMARY KEY (storage_key, group_id)
);
CREATE TABLE IF NOT EXISTS receipts (
  group_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  account_id TEXT NOT NULL,
  epoch INTEGER NOT NULL,
  mode TEXT NOT NULL,
  sealed TEXT NOT NULL,
  sent_at TEXT NOT NULL,
  revision INTEGER NOT NULL,
  PRIMARY KEY (group_id, device_id)
);
CREATE TABLE IF NOT EXISTS attachments (
  storage_key TEXT PRIMARY KEY,
  account_id TEXT NOT NULL,
  size INTEGER NOT NULL,
  uploaded INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS archive_entries (
  account_id TEXT NOT NULL,
  entry_key TEXT NOT NULL,
  seq INTEGER NOT NULL,
  blob BLOB NOT NULL,
  PRIMARY KEY (account_id, entry_key)
);
CREATE INDEX IF NOT EXISTS archive_seq ON archive_entries(account_id, seq);
CREATE TABLE IF NOT EXISTS avatars (
  id TEXT PRIMARY KEY,
  bytes BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS push_tokens (
  token TEXT PRIMARY KEY,
  account_id TEXT NOT NULL,
  platform TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS feedback (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id TEXT,
  kind TEXT NOT NULL,
  text TEXT NOT NULL,
  app_build TEXT NOT NULL,
  platform TEXT NOT NULL,
  crash_log TEXT,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS places (
  group_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  epoch INTEGER NOT NULL,
  sealed TEXT NOT NULL,
  sent_at TEXT NOT NULL,
  until_ms INTEGER NOT NULL,
  PRIMARY KEY (group_id, device_id)
);
`;

// Commits only append to the log: checkpoints are left to startCheckpoints. SQLite gives the log
// and shared-memory files the mode of the database file, so that file is made private first.
function openDatabase(dataDir) {
  const file = path.join(dataDir, 'kiveta.db');
  privateFile(file);
  const db = new Database(file);
  db.pragma('journal_mode = WAL');
  db.pragma('synchronous = NORMAL');
  db.pragma('foreign_keys = ON');
  db.pragma('wal_autocheckpoint = 0');
  db.exec(SCHEMA);
  return db;
}

// A checkpoint copies the log into the database file and waits for the disk: tens of milliseconds
// that would hold up every request behind it. A worker thread does them on a connection of its
// own. Only when the log has grown long under sustained writes does this connection restart it,
// which holds up requests for a few milliseconds. A restart keeps the file's size for the next
// round; truncating it would cost far more. stop() resolves once the worker's connection is closed.
function startCheckpoints(db) {
  const worker = new Worker(path.join(__dirname, 'checkpoint_worker.js'), { workerData: { file: db.name } });
  worker.unref();
  worker.on('error', (err) => process.stderr.write(`checkpoints stopped: ${err.stack}\n`));
  worker.on('message', () => {
    if (db.open) db.pragma('wal_checkpoint(RESTART)');
  });
  const exited = new Promise((resolve) => worker.once('exit', resolve));
  return {
    stop() {
      worker.postMessage('stop');
      return exited;
    },
  };
}

module.exports = { openDatabase, startCheckpoints };
