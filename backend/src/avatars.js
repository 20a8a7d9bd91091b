'use strict';
// Avatar images: small JPEG files kept by content-free ids; the URLs point at this server only.
const crypto = require('node:crypto');
const express = require('express');
const { newId } = require('./crypto');
const { bad, notFound, pathId } = require('./http');

const MAX_AVATAR_BYTES = 128 * 1024;

function readJpeg(req) {
  const data = req.body;
  if (!Buffer.isBuffer(data) || data.length < 4) throw bad('a JPEG body is required');
  if (data[0] !== 0xff || data[1] !== 0xd8 || data[2] !== 0xff) throw bad('the body is not a JPEG image');
  return data;
}

function storeAvatar(db, bytes) {
  const id = newId();
  db.prepare('INSERT INTO avatars (id, bytes) VALUES (?, ?)').run(id, bytes);
  return id;
}

function avatarRoutes(ctx) {
  const router = express.Router();
  const byId = ctx.db.prepare('SELECT bytes FROM avatars WHERE id = ?');
  router.get('/:id', (req, res) => {
    const row = byId.get(pathId(req.params.id, 'avatar'));
    if (!row) throw notFound('avatar');
    const etag = `"${crypto.createHash('sha256').update(row.bytes).digest('base64url')}"`;
    res.set({ ETag: etag, 'Cache-Control': 'private, max-age=86400' });
    if (req.get('if-none-match') === etag) {
      res.status(304).end();
      return;
    }
    res.type('image/jpeg').send(row.bytes);
  });
  return router;
}

const rawAvatar = () => express.raw({ type: () => true, limit: MAX_AVATAR_BYTES });

module.exports = { readJpeg, storeAvatar, avatarRoutes, rawAvatar };
