'use strict';
// Linking a computer: the computer offers a short-lived link, the account's phone confirms it by
// signing the computer's identity statement.
const express = require('express');
const { newId } = require('../crypto');
const { bad, body, integer, bytes, notFound, forbidden, pathId, HttpError } = require('../http');
const { deviceView, checkStatement, recordStatement } = require('../devices_store');

const LINK_TTL_MS = 5 * 60 * 1000;

function linksRoutes(ctx) {
  const { db } = ctx;
  const router = express.Router();
  const q = {
    device: db.prepare('SELECT * FROM devices WHERE id = ?'),
    link: db.prepare('SELECT * FROM device_links WHERE id = ?'),
    insert: db.prepare('INSERT INTO device_links (id, account_id, device_id, expires_at) VALUES (?, ?, ?, ?)'),
    dropPending: db.prepare("DELETE FROM device_links WHERE device_id = ? AND state = 'pending'"),
    confirm: db.prepare("UPDATE device_links SET state = 'confirmed' WHERE id = ?"),
  };

  const callerDevice = (req) => (req.auth.deviceId ? q.device.get(req.auth.deviceId) : null);

  // The link as the phone sees it: only the account's linked phone may read or confirm it.
  function linkForPhone(req) {
    const link = q.link.get(pathId(req.params.id, 'link'));
    if (!link || link.account_id !== req.auth.accountId) throw notFound('link');
    const phone = callerDevice(req);
    if (!phone || phone.kind !== 'mobile' || phone.linked !== 1) throw forbidden('only the phone confirms a computer', 'phone_only');
    if (link.state !== 'confirmed' && link.expires_at <= Date.now()) throw new HttpError(410, 'link_expired', 'link expired');
    const computer = q.device.get(link.device_id);
    if (!computer || computer.active !== 1) throw notFound('link');
    return { link, computer };
  }

  router.post('/', (req, res) => {
    const device = callerDevice(req);
    if (!device) throw bad('register a device first');
    if (device.linked === 1) throw new HttpError(409, 'already_linked', 'this device is already linked');
    q.dropPending.run(device.id);
    const id = newId();
    const expiresAt = Date.now() + LINK_TTL_MS;
    q.insert.run(id, req.auth.accountId, device.id, expiresAt);
    res.status(201).json({ id, expiresAt: new Date(expiresAt).toISOString() });
  });

  router.get('/:id/state', (req, res) => {
    const link = q.link.get(pathId(req.params.id, 'link'));
    if (!link || link.device_id !== req.auth.deviceId) throw notFound('link');
    const state = link.state === 'confirmed' ? 'confirmed' : link.expires_at <= Date.now() ? 'expired' : 'pending';
    res.json({ state });
  });

  router.get('/:id', (req, res) => {
    res.json({ device: deviceView(linkForPhone(req).computer) });
  });

  router.post('/:id/confirm', (req, res) => {
    const input = body(req);
    const signature = bytes(input, 'signature', { length: 64 });
    const generation = integer(input, 'generation', { min: 1 });
    const { link, computer } = linkForPhone(req);
    checkStatement(req.auth.account, computer, signature, generation);
    const linked = recordStatement(db, computer.id, signature, generation, ', linked = 1');
    q.confirm.run(link.id);
    res.json(deviceView(linked));
  });

  return router;
}

module.exports = { linksRoutes };
