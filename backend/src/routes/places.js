'use strict';
// Live places: one sealed place per group and sending device until its "until" time.
const express = require('express');
const { bad, body, integer, bytes, text, nowIso } = require('../http');

const MAX_SEALED_BYTES = 4096;
const MAX_SHARE_MS = 24 * 3600 * 1000;

function placesRoutes(ctx) {
  const { db, groups, realtime } = ctx;
  const router = express.Router({ mergeParams: true });
  const q = {
    live: db.prepare('SELECT * FROM places WHERE group_id = ? AND until_ms > ? ORDER BY sent_at, device_id'),
    put: db.prepare(`INSERT INTO places (group_id, device_id, epoch, sealed, sent_at, until_ms) VALUES (?, ?, ?, ?, ?, ?)
      ON CONFLICT (group_id, device_id) DO UPDATE SET epoch = excluded.epoch, sealed = excluded.sealed,
      sent_at = excluded.sent_at, until_ms = excluded.until_ms`),
    remove: db.prepare('DELETE FROM places WHERE group_id = ? AND device_id = ? RETURNING until_ms'),
  };
  const view = (r) => ({
    senderDeviceId: r.device_id, epoch: r.epoch, sealed: r.sealed, sentAt: r.sent_at, until: new Date(r.until_ms).toISOString(),
  });

  router.get('/', (req, res) => {
    const group = groups.forRoute(req);
    res.json(q.live.all(group.id, Date.now()).map(view));
  });

  router.put('/', (req, res) => {
    const group = groups.forRoute(req);
    if (!req.auth.deviceId) throw bad('register a device first');
    const input = body(req);
    const epoch = integer(input, 'epoch');
    const sealed = bytes(input, 'sealed', { max: MAX_SEALED_BYTES });
    const until = Date.parse(text(input, 'until', { max: 64 }));
    if (!Number.isFinite(until) || until <= Date.now() || until > Date.now() + MAX_SHARE_MS) {
      throw bad('"until" must be a time within the next 24 hours');
    }
    const sentAt = nowIso();
    q.put.run(group.id, req.auth.deviceId, epoch, sealed, sentAt, until);
    const place = view({ device_id: req.auth.deviceId, epoch, sealed, sent_at: sentAt, until_ms: until });
    realtime.toGroup(group.id, 'place:live', { groupId: group.id, ...place }, [req.auth.deviceId]);
    res.json({ sentAt, until: place.until });
  });

  router.delete('/', (req, res) => {
    const group = groups.forRoute(req);
    const removed = req.auth.deviceId ? q.remove.get(group.id, req.auth.deviceId) : null;
    if (removed && removed.until_ms > Date.now()) {
      realtime.toGroup(group.id, 'place:gone', { groupId: group.id, senderDeviceId: req.auth.deviceId });
    }
    res.json({ ok: true });
  });

  return router;
}

module.exports = { placesRoutes };
