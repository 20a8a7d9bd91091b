'use strict';
// Own devices: registration (one device per kind, a newer key replaces the older device),
// the identity statement, the list and removal.
const express = require('express');
const { newId } = require('../crypto');
const { bad, body, text, humanName, integer, bytes, notFound, pathId, nowIso, HttpError } = require('../http');
const { deviceView, checkStatement, recordStatement } = require('../devices_store');

const DEVICE_KINDS = new Set(['desktop', 'mobile']);

function devicesRoutes(ctx) {
  const { db, sessions, groups } = ctx;
  const router = express.Router();
  const q = {
    byKey: db.prepare('SELECT * FROM devices WHERE signature_public_key = ?'),
    byId: db.prepare('SELECT * FROM devices WHERE id = ?'),
    activeOfKind: db.prepare('SELECT * FROM devices WHERE account_id = ? AND kind = ? AND active = 1'),
    linkedOthers: db.prepare('SELECT COUNT(*) AS n FROM devices WHERE account_id = ? AND active = 1 AND linked = 1 AND id != ?'),
    active: db.prepare('SELECT * FROM devices WHERE account_id = ? AND active = 1 ORDER BY created_at, id'),
    insert: db.prepare(`INSERT INTO devices (id, account_id, name, kind, signature_public_key, linked, replaced_previous, created_at)
      VALUES (?, ?, ?, ?, ?, ?, ?, ?)`),
    reactivate: db.prepare(`UPDATE devices SET active = 1, name = ?, linked = ?, identity_signature = NULL,
      identity_generation = NULL, identity_announced = 0 WHERE id = ?`),
    deactivate: db.prepare('UPDATE devices SET active = 0, linked = 0 WHERE id = ?'),
    dropPackages: db.prepare('DELETE FROM key_packages WHERE device_id = ?'),
  };

  // Takes a device out of the account: its sessions end and its groups carry it as pending removal.
  function retire(device, reason, state, exceptSessionId) {
    q.deactivate.run(device.id);
    q.dropPackages.run(device.id);
    sessions.closeDevice(device.id, reason, state, exceptSessionId);
    groups.markDeviceGone(device.id, device.account_id);
  }

  function bind(req, deviceId) {
    sessions.bindDevice(req.auth.session.id, deviceId);
    ctx.realtime.bindDevice(req.auth.session.id, deviceId);
  }

  router.post('/', (req, res) => {
    const input = body(req);
    const name = humanName(input, 'deviceName');
    const key = bytes(input, 'signaturePublicKey', { length: 32 });
    const kind = text(input, 'kind', { max: 32, optional: true }) ?? 'mobile';
    if (!DEVICE_KINDS.has(kind)) throw bad('"kind" must be "desktop" or "mobile"');
    const accountId = req.auth.accountId;
    const existing = q.byKey.get(key);
    if (existing && existing.account_id !== accountId) throw new HttpError(409, 'key_taken', 'this key belongs to another account');
    if (existing && existing.active === 1 && existing.kind === kind) {
      bind(req, existing.id);
      res.json(deviceView(existing));
      return;
    }
    const previous = q.activeOfKind.all(accountId, kind).filter((d) => !existing || d.id !== existing.id);
    for (const device of previous) retire(device, 'device_replaced', 'replaced', req.auth.session.id);
    const id = existing ? existing.id : newId();
    const linked = kind === 'mobile' || q.linkedOthers.get(accountId, id).n === 0 ? 1 : 0;
    if (existing) q.reactivate.run(name, linked, id);
    else q.insert.run(id, accountId, name, kind, key, linked, previous.length ? 1 : 0, nowIso());
    bind(req, id);
    res.status(201).json(deviceView(q.byId.get(id), { replacedPrevious: previous.length > 0 }));
  });

  router.post('/announce', (req, res) => {
    const input = body(req);
    const signature = bytes(input, 'signature', { length: 64 });
    const generation = integer(input, 'generation', { min: 1 });
    if (!req.auth.deviceId) throw bad('register a device first');
    const device = q.byId.get(req.auth.deviceId);
    if (generation <= (device.identity_generation ?? 0)) throw new HttpError(409, 'stale_generation', 'generation must grow');
    checkStatement(req.auth.account, device, signature, generation);
    res.json(deviceView(recordStatement(db, device.id, signature, generation)));
  });

  router.get('/', (req, res) => {
    res.json(q.active.all(req.auth.accountId).map((d) => deviceView(d)));
  });

  router.delete('/:id', (req, res) => {
    const device = q.byId.get(pathId(req.params.id, 'device'));
    if (!device || device.account_id !== req.auth.accountId || device.active !== 1) throw notFound('device');
    retire(device, 'device_removed', 'closed', null);
    res.json({ ok: true });
  });

  return router;
}

module.exports = { devicesRoutes };
