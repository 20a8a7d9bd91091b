'use strict';
// Attachments: opaque encrypted blobs, uploaded and downloaded through signed URLs; downloads
// answer HTTP ranges.
const fs = require('node:fs');
const path = require('node:path');
const express = require('express');
const { newId } = require('../crypto');
const { FILE_MODE, privateFolder } = require('../private_files');
const { bad, body, integer, notFound, pathId, HttpError, nowIso } = require('../http');

function attachmentsRoutes(ctx) {
  const { db, urls } = ctx;
  const blobDir = path.join(ctx.config.dataDir, 'blobs');
  privateFolder(blobDir);
  const router = express.Router();
  const q = {
    insert: db.prepare('INSERT INTO attachments (storage_key, account_id, size, created_at) VALUES (?, ?, ?, ?)'),
    get: db.prepare('SELECT * FROM attachments WHERE storage_key = ?'),
    shared: db.prepare(`SELECT 1 FROM message_attachments a JOIN group_members m ON m.group_id = a.group_id
      WHERE a.storage_key = ? AND m.account_id = ? LIMIT 1`),
  };

  router.post('/upload-url', (req, res) => {
    const size = integer(body(req), 'sizeBytes', { min: 1 });
    const limit = ctx.config.attachmentLimitBytes;
    if (size > limit) throw new HttpError(413, 'too_large', `attachments are at most ${limit / (1024 * 1024)} MiB`);
    const storageKey = newId();
    q.insert.run(storageKey, req.auth.accountId, size, nowIso());
    res.json({ storageKey, url: urls.make(`/blobs/${storageKey}`, 'put', storageKey) });
  });

  router.get('/:key/download-url', (req, res) => {
    const row = q.get.get(pathId(req.params.key, 'attachment'));
    const allowed = row && row.uploaded && (row.account_id === req.auth.accountId || q.shared.get(row.storage_key, req.auth.accountId));
    if (!allowed) throw notFound('attachment');
    res.json({ url: urls.make(`/blobs/${row.storage_key}`, 'get', row.storage_key) });
  });

  return router;
}

// The signed blob URLs themselves: no bearer, the signature authorises.
function blobRoutes(ctx) {
  const { db, urls } = ctx;
  const blobDir = path.join(ctx.config.dataDir, 'blobs');
  const router = express.Router();
  const get = db.prepare('SELECT * FROM attachments WHERE storage_key = ?');
  const markUploaded = db.prepare('UPDATE attachments SET uploaded = 1 WHERE storage_key = ? AND uploaded = 0');

  router.put('/:key', async (req, res) => {
    const key = pathId(req.params.key, 'attachment');
    urls.check(req, 'put', key);
    const row = get.get(key);
    if (!row) throw notFound('attachment');
    if (row.uploaded) throw new HttpError(409, 'already_uploaded', 'this attachment is uploaded already');
    if (Number(req.get('content-length')) !== row.size) throw bad(`the body must hold exactly ${row.size} bytes`);
    const target = path.join(blobDir, key);
    const temp = `${target}.${newId()}.tmp`;
    const written = await new Promise((resolve, reject) => {
      let count = 0;
      const out = fs.createWriteStream(temp, { mode: FILE_MODE });
      req.on('data', (chunk) => {
        count += chunk.length;
        if (count > row.size) req.destroy();
      });
      req.on('aborted', () => out.destroy());
      req.pipe(out).on('finish', () => resolve(count)).on('error', reject);
      req.on('error', reject);
    }).catch((err) => {
      fs.rmSync(temp, { force: true });
      throw err;
    });
    if (written !== row.size) {
      fs.rmSync(temp, { force: true });
      throw bad('the body length does not match');
    }
    fs.renameSync(temp, target);
    markUploaded.run(key);
    res.json({ ok: true });
  });

  router.get('/:key', (req, res) => {
    const key = pathId(req.params.key, 'attachment');
    urls.check(req, 'get', key);
    const row = get.get(key);
    if (!row || !row.uploaded) throw notFound('attachment');
    res.sendFile(path.join(blobDir, key), { headers: { 'Content-Type': 'application/octet-stream' }, dotfiles: 'allow' });
  });

  return router;
}

module.exports = { attachmentsRoutes, blobRoutes };
