'use strict';
// Key packages: each device publishes a supply and one last resort package; others claim them
// to add the device to a group.
const express = require('express');
const { bad, body, text, bytes, textList, notFound, isId, conflict } = require('../http');

const MAX_UPLOAD = 100;
const MAX_HELD = 200;
const MAX_PACKAGE_BYTES = 16 * 1024;
const NO_PACKAGE = 'no key packages available for this device; it must come online to publish more';

function keyPackagesRoutes(ctx) {
  const { db, limiter } = ctx;
  const router = express.Router();
  const q = {
    status: db.prepare(`SELECT SUM(last_resort = 0) AS available, SUM(last_resort = 1) AS lastResort
      FROM key_packages WHERE device_id = ?`),
    insert: db.prepare('INSERT INTO key_packages (device_id, payload, last_resort) VALUES (?, ?, ?)'),
    dropLastResort: db.prepare('DELETE FROM key_packages WHERE device_id = ? AND last_resort = 1'),
    regular: db.prepare('SELECT * FROM key_packages WHERE device_id = ? AND last_resort = 0 ORDER BY id LIMIT 1'),
    lastResort: db.prepare('SELECT * FROM key_packages WHERE device_id = ? AND last_resort = 1 LIMIT 1'),
    take: db.prepare('DELETE FROM key_packages WHERE id = ?'),
    account: db.prepare('SELECT * FROM accounts WHERE id = ?'),
    devices: db.prepare('SELECT * FROM devices WHERE account_id = ? AND active = 1 AND linked = 1 ORDER BY created_at, id'),
  };

  function status(deviceId) {
    const row = q.status.get(deviceId);
    return { available: row.available ?? 0, hasLastResort: (row.lastResort ?? 0) > 0 };
  }

  function ownDevice(req) {
    if (!req.auth.deviceId) throw bad('register a device first');
    return req.auth.deviceId;
  }

  // One package of the device: a regular one is used up, the last resort one stays.
  const claimOne = db.transaction((account, device) => {
    const regular = q.regular.get(device.id);
    const chosen = regular || q.lastResort.get(device.id);
    if (!chosen) return null;
    if (regular) q.take.run(regular.id);
    return {
      deviceId: device.id,
      payload: chosen.payload,
      isLastResort: !regular,
      deviceSignatureKey: device.signature_public_key,
      ...(account.identity_public_key ? { identityPublicKey: account.identity_public_key } : {}),
      ...(device.identity_signature ? { identitySignature: device.identity_signature } : {}),
      ...(device.identity_generation != null ? { identityGeneration: device.identity_generation } : {}),
    };
  });

  function targetAccount(req, input) {
    limiter.hit(`claim|${req.auth.accountId}`, 600, 60 * 1000);
    const userId = text(input, 'userId', { max: 64 });
    const account = isId(userId) ? q.account.get(userId) : null;
    if (!account) throw notFound('user');
    return account;
  }

  router.post('/', (req, res) => {
    const deviceId = ownDevice(req);
    const input = body(req);
    if (!Array.isArray(input.packages) || input.packages.length > MAX_UPLOAD) throw bad(`"packages" must be a list of at most ${MAX_UPLOAD}`);
    const packages = input.packages.map((_, i) => bytes(input.packages, i, { max: MAX_PACKAGE_BYTES }));
    const lastResort = bytes(input, 'lastResort', { max: MAX_PACKAGE_BYTES, optional: true });
    if (status(deviceId).available + packages.length > MAX_HELD) throw bad(`a device holds at most ${MAX_HELD} packages`);
    db.transaction(() => {
      for (const payload of packages) q.insert.run(deviceId, payload, 0);
      if (lastResort) {
        q.dropLastResort.run(deviceId);
        q.insert.run(deviceId, lastResort, 1);
      }
    })();
    res.json(status(deviceId));
  });

  router.get('/status', (req, res) => {
    res.json(status(ownDevice(req)));
  });

  router.post('/claim', (req, res) => {
    const account = targetAccount(req, body(req));
    for (const device of q.devices.all(account.id).filter((d) => d.id !== req.auth.deviceId)) {
      const claimed = claimOne(account, device);
      if (claimed) {
        res.json(claimed);
        return;
      }
    }
    throw conflict('no_key_packages', NO_PACKAGE);
  });

  router.post('/claim-devices', (req, res) => {
    const input = body(req);
    const account = targetAccount(req, input);
    const wanted = textList(input, 'deviceIds', { optional: true, max: 50 });
    // A device never needs a package of its own.
    const devices = q.devices.all(account.id).filter((d) => d.id !== req.auth.deviceId);
    const chosen = wanted ? devices.filter((d) => wanted.includes(d.id)) : devices;
    const packages = [];
    const unavailable = wanted ? wanted.filter((id) => !devices.some((d) => d.id === id)) : [];
    for (const device of chosen) {
      const claimed = claimOne(account, device);
      if (claimed) packages.push(claimed);
      else unavailable.push(device.id);
    }
    res.json({ packages, unavailable });
  });

  return router;
}

module.exports = { keyPackagesRoutes };
