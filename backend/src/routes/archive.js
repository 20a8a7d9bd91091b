'use strict';
// The account's server archive: sealed entries under opaque keys, its switch and usage, and the
// sealed chat layout with compare-and-set versions.
const express = require('express');
const { bad, body, integer, flag, bytes, notFound, HttpError, conflict } = require('../http');

const MAX_ENTRY_BYTES = 256 * 1024;
const PAGE = 200;
const ENTRY_KEY = /^[A-Za-z0-9_.~+=/-]{16,256}$/;

function entryKeyOf(req) {
  const key = req.params.entryKey;
  if (!ENTRY_KEY.test(key)) throw notFound('archive entry');
  return key;
}

function archiveRoutes(ctx) {
  const { db, urls, realtime } = ctx;
  const router = express.Router();
  const q = {
    account: db.prepare('SELECT * FROM accounts WHERE id = ?'),
    usage: db.prepare('SELECT COALESCE(SUM(LENGTH(blob)), 0) AS bytes FROM archive_entries WHERE account_id = ?'),
    entrySize: db.prepare('SELECT LENGTH(blob) AS size FROM archive_entries WHERE account_id = ? AND entry_key = ?'),
    nextSeq: db.prepare('UPDATE accounts SET archive_seq = archive_seq + 1 WHERE id = ? RETURNING archive_seq'),
    put: db.prepare(`INSERT INTO archive_entries (account_id, entry_key, seq, blob) VALUES (?, ?, ?, ?)
      ON CONFLICT (account_id, entry_key) DO UPDATE SET seq = excluded.seq, blob = excluded.blob`),
    remove: db.prepare('DELETE FROM archive_entries WHERE account_id = ? AND entry_key = ?'),
    removeAll: db.prepare('DELETE FROM archive_entries WHERE account_id = ?'),
    page: db.prepare('SELECT entry_key, seq FROM archive_entries WHERE account_id = ? AND seq > ? ORDER BY seq LIMIT ?'),
    setEnabled: db.prepare('UPDATE accounts SET archive_enabled = ? WHERE id = ?'),
    putLayout: db.prepare(`UPDATE accounts SET layout_blob = ?, layout_version = layout_version + 1
      WHERE id = ? AND layout_version = ? RETURNING layout_version`),
  };
  const limit = () => ctx.config.archiveLimitBytes;
  const archiveOff = () => conflict('archive_off', 'the archive is off');

  router.get('/settings', (req, res) => res.json({ enabled: req.auth.account.archive_enabled === 1 }));

  router.put('/settings', (req, res) => {
    const enabled = flag(body(req), 'enabled');
    const removedEntries = db.transaction(() => {
      q.setEnabled.run(enabled ? 1 : 0, req.auth.accountId);
      return enabled ? 0 : q.removeAll.run(req.auth.accountId).changes;
    })();
    res.json({ enabled, removedEntries });
  });

  router.get('/usage', (req, res) => res.json({ bytes: q.usage.get(req.auth.accountId).bytes, limitBytes: limit() }));

  router.get('/layout', (req, res) => {
    const { layout_blob: blob, layout_version: version } = req.auth.account;
    res.json({ version, ...(blob ? { blob } : {}) });
  });

  router.put('/layout', (req, res) => {
    const input = body(req);
    const blob = bytes(input, 'blob', { max: MAX_ENTRY_BYTES });
    const baseVersion = integer(input, 'baseVersion');
    if (req.auth.account.archive_enabled !== 1) throw archiveOff();
    const row = q.putLayout.get(blob, req.auth.accountId, baseVersion);
    if (!row) throw conflict('layout_stale', 'the stored layout is newer', { version: q.account.get(req.auth.accountId).layout_version });
    realtime.toAccount(req.auth.accountId, 'layout:changed', { version: row.layout_version });
    res.json({ version: row.layout_version });
  });

  router.get('/', (req, res) => {
    const raw = req.query.after ?? '0';
    if (typeof raw !== 'string' || !/^\d{1,15}$/.test(raw)) throw bad('"after" must be a non-negative integer');
    const rows = q.page.all(req.auth.accountId, Number(raw), PAGE + 1);
    const entries = rows.slice(0, PAGE).map((r) => ({
      entryKey: r.entry_key,
      seq: r.seq,
      url: urls.make('/archive-blob', 'archive', `${req.auth.accountId}|${r.entry_key}`, { account: req.auth.accountId, key: r.entry_key }),
    }));
    res.json({ entries, ...(rows.length > PAGE ? { nextAfter: entries[entries.length - 1].seq } : {}) });
  });

  router.put('/:entryKey', (req, res) => {
    const key = entryKeyOf(req);
    const blob = Buffer.from(bytes(body(req), 'blob', { max: MAX_ENTRY_BYTES }), 'base64');
    if (req.auth.account.archive_enabled !== 1) throw archiveOff();
    db.transaction(() => {
      const previous = q.entrySize.get(req.auth.accountId, key)?.size ?? 0;
      if (q.usage.get(req.auth.accountId).bytes - previous + blob.length > limit()) {
        throw new HttpError(413, 'archive_full', 'the archive is full');
      }
      q.put.run(req.auth.accountId, key, q.nextSeq.get(req.auth.accountId).archive_seq, blob);
    })();
    res.json({ stored: true });
  });

  router.delete('/:entryKey', (req, res) => {
    q.remove.run(req.auth.accountId, entryKeyOf(req));
    res.json({ ok: true });
  });

  return router;
}

// Entry downloads through the signed URLs of the listing.
function archiveBlobRoutes(ctx) {
  const router = express.Router();
  const get = ctx.db.prepare('SELECT blob FROM archive_entries WHERE account_id = ? AND entry_key = ?');
  router.get('/', (req, res) => {
    const { account, key } = req.query;
    if (typeof account !== 'string' || typeof key !== 'string') throw notFound('archive entry');
    ctx.urls.check(req, 'archive', `${account}|${key}`);
    const row = get.get(account, key);
    if (!row) throw notFound('archive entry');
    res.type('application/octet-stream').send(row.blob);
  });
  return router;
}

module.exports = { archiveRoutes, archiveBlobRoutes };
