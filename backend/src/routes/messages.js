'use strict';
// Messages of a group: opaque ciphertext numbered by a per-group sequence, deletions by their
// sender's account, and the realtime notices of both.
const express = require('express');
const { bad, body, integer, bytes, textList, flag, conflict, notFound, forbidden, nowIso } = require('../http');

const MAX_CIPHERTEXT_BYTES = 96 * 1024;
const MAX_ATTACHMENTS = 32;
const DEFAULT_PAGE = 100;
const MAX_PAGE = 500;
const UINT32_MAX = 0xffffffff;

function queryInt(value, name, { fallback, min = 0, max }) {
  if (value === undefined) return fallback;
  if (typeof value !== 'string' || !/^\d{1,15}$/.test(value) || Number(value) < min || Number(value) > max) {
    throw bad(`"${name}" must be an integer from ${min} to ${max}`);
  }
  return Number(value);
}

function messageView(row) {
  return {
    seq: row.seq,
    senderDeviceId: row.sender_device_id,
    senderUserId: row.sender_account_id,
    epoch: row.epoch,
    generation: row.generation,
    ciphertext: row.ciphertext,
    receivedAt: row.received_at,
    deletedAt: row.deleted_at,
    silent: row.silent === 1,
  };
}

// Posting a message, for the Express route and the direct one (direct_routes.js): `req` needs only
// params.id, auth and body. Returns the reply of a 201.
function messagePoster(ctx) {
  const { db, groups, realtime } = ctx;
  const q = {
    same: db.prepare('SELECT * FROM messages WHERE group_id = ? AND sender_device_id = ? AND epoch = ? AND generation = ?'),
    insert: db.prepare(`INSERT INTO messages (group_id, seq, sender_device_id, sender_account_id, epoch, generation, ciphertext,
      received_at, silent) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`),
    bump: db.prepare(`UPDATE groups SET seq = seq + 1, message_count = message_count + 1, last_message_at = ? WHERE id = ?
      RETURNING seq`).pluck(),
    attach: db.prepare('INSERT OR IGNORE INTO message_attachments (group_id, storage_key) VALUES (?, ?)'),
    upload: db.prepare('SELECT * FROM attachments WHERE storage_key = ?'),
  };

  const store = db.transaction((groupId, sender, fields) => {
    const receivedAt = nowIso();
    const seq = q.bump.get(receivedAt, groupId);
    q.insert.run(groupId, seq, sender.deviceId, sender.accountId, fields.epoch, fields.generation, fields.ciphertext, receivedAt,
      fields.silent ? 1 : 0);
    for (const key of fields.attachments) q.attach.run(groupId, key);
    return { seq, receivedAt };
  });

  // Stores a message; a sender's epoch and generation taken before is told apart as a resend of the
  // same message or a collision. The unique key finds those, so a fresh message costs no lookup.
  function storeOnce(groupId, sender, fields) {
    try {
      return store(groupId, sender, fields);
    } catch (err) {
      if (err.code !== 'SQLITE_CONSTRAINT_UNIQUE') throw err;
    }
    const earlier = q.same.get(groupId, sender.deviceId, fields.epoch, fields.generation);
    if (earlier.ciphertext === fields.ciphertext) {
      throw conflict('already_accepted', 'this message was accepted before', { seq: earlier.seq, receivedAt: earlier.received_at });
    }
    throw conflict('generation_taken', 'another message uses this epoch and generation', { collision: true });
  }

  return function postMessage(req) {
    const group = groups.forRoute(req);
    if (!req.auth.deviceId) throw bad('register a device first');
    const input = body(req);
    const epoch = integer(input, 'epoch');
    const generation = integer(input, 'generation', { max: UINT32_MAX });
    const ciphertext = bytes(input, 'ciphertext', { max: MAX_CIPHERTEXT_BYTES });
    const attachments = textList(input, 'attachments', { optional: true, max: MAX_ATTACHMENTS }) ?? [];
    const silent = flag(input, 'silent', { optional: true }) === true;
    for (const key of attachments) {
      const upload = q.upload.get(key);
      if (!upload || !upload.uploaded || upload.account_id !== req.auth.accountId) throw bad(`attachment ${key} is not uploaded`);
    }
    if (epoch > group.epoch) throw conflict('epoch_ahead', 'the message is from a later epoch', { currentEpoch: group.epoch });
    const sender = { deviceId: req.auth.deviceId, accountId: req.auth.accountId };
    const result = storeOnce(group.id, sender, { epoch, generation, ciphertext, attachments, silent });
    realtime.toGroup(group.id, 'message:new', { groupId: group.id, seq: result.seq, ...(silent ? { silent: true } : {}) },
      [req.auth.deviceId]);
    return result;
  };
}

function messagesRoutes(ctx) {
  const { db, groups, realtime } = ctx;
  const router = express.Router({ mergeParams: true });
  const q = {
    page: db.prepare('SELECT * FROM messages WHERE group_id = ? AND seq > ? ORDER BY seq LIMIT ?'),
    deleted: db.prepare('SELECT seq FROM messages WHERE group_id = ? AND deleted_at IS NOT NULL ORDER BY seq'),
    one: db.prepare('SELECT * FROM messages WHERE group_id = ? AND seq = ?'),
    erase: db.prepare("UPDATE messages SET deleted_at = ?, ciphertext = '' WHERE group_id = ? AND seq = ? AND deleted_at IS NULL"),
    uncount: db.prepare('UPDATE groups SET message_count = message_count - 1 WHERE id = ?'),
  };

  router.post('/', (req, res) => {
    res.status(201).json(ctx.postMessage(req));
  });

  router.get('/', (req, res) => {
    const group = groups.forRoute(req);
    const after = queryInt(req.query.after, 'after', { fallback: 0, max: Number.MAX_SAFE_INTEGER });
    const limit = queryInt(req.query.limit, 'limit', { fallback: DEFAULT_PAGE, min: 1, max: MAX_PAGE });
    res.json(q.page.all(group.id, after, limit).map(messageView));
  });

  router.get('/deleted', (req, res) => {
    const group = groups.forRoute(req);
    res.json(q.deleted.all(group.id).map((r) => r.seq));
  });

  router.delete('/:seq', (req, res) => {
    const group = groups.forRoute(req);
    if (!/^\d{1,15}$/.test(req.params.seq)) throw notFound('message');
    const message = q.one.get(group.id, Number(req.params.seq));
    if (!message) throw notFound('message');
    if (message.sender_account_id !== req.auth.accountId) throw forbidden('only the sender deletes a message');
    const erased = db.transaction(() => {
      if (q.erase.run(nowIso(), group.id, message.seq).changes === 0) return false;
      q.uncount.run(group.id);
      return true;
    })();
    if (erased) realtime.toGroup(group.id, 'message:deleted', { groupId: group.id, seq: message.seq });
    res.json({ ok: true });
  });

  return router;
}

module.exports = { messagesRoutes, messagePoster };
