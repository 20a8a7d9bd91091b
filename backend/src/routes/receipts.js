'use strict';
// Read receipts: one sealed receipt per group and device, and the account's receipts setting.
const express = require('express');
const { bad, body, integer, bytes, flag, text, conflict, HttpError, nowIso } = require('../http');

const MAX_RECEIPT_PEOPLE = 20;
const MAX_SEALED_BYTES = 4096;

function receiptSettingsRoutes(ctx) {
  const { db, realtime } = ctx;
  const router = express.Router();
  const view = (account) => ({ enabled: account.receipts_enabled === 1, version: account.receipts_version });
  router.get('/settings', (req, res) => res.json(view(req.auth.account)));
  router.put('/settings', (req, res) => {
    const enabled = flag(body(req), 'enabled');
    if (enabled !== (req.auth.account.receipts_enabled === 1)) {
      db.prepare('UPDATE accounts SET receipts_enabled = ?, receipts_version = receipts_version + 1 WHERE id = ?')
        .run(enabled ? 1 : 0, req.auth.accountId);
    }
    const settings = view(db.prepare('SELECT * FROM accounts WHERE id = ?').get(req.auth.accountId));
    if (settings.version !== req.auth.account.receipts_version) realtime.toAccount(req.auth.accountId, 'receipts:settings', settings);
    res.json(settings);
  });
  return router;
}

function receiptsRoutes(ctx) {
  const { db, groups, realtime } = ctx;
  const router = express.Router({ mergeParams: true });
  const q = {
    list: db.prepare('SELECT * FROM receipts WHERE group_id = ? ORDER BY device_id'),
    one: db.prepare('SELECT * FROM receipts WHERE group_id = ? AND device_id = ?'),
    put: db.prepare(`INSERT INTO receipts (group_id, device_id, account_id, epoch, mode, sealed, sent_at, revision)
      VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (group_id, device_id) DO UPDATE SET epoch = excluded.epoch,
      mode = excluded.mode, sealed = excluded.sealed, sent_at = excluded.sent_at, revision = excluded.revision`),
    people: db.prepare('SELECT COUNT(DISTINCT account_id) AS n FROM group_members WHERE group_id = ?'),
    ownDevices: db.prepare('SELECT device_id FROM group_members WHERE group_id = ? AND account_id = ?'),
  };
  const view = (r) => ({ deviceId: r.device_id, epoch: r.epoch, mode: r.mode, sealed: r.sealed, sentAt: r.sent_at, revision: r.revision });

  router.get('/', (req, res) => {
    const group = groups.forRoute(req);
    // Account-mode receipts are sealed with another account's own key: of no use to anyone else.
    const rows = q.list.all(group.id).filter((r) => r.mode === 'epoch' || r.account_id === req.auth.accountId);
    res.json(rows.map(view));
  });

  router.put('/', (req, res) => {
    const group = groups.forRoute(req);
    if (!req.auth.deviceId) throw bad('register a device first');
    const input = body(req);
    const epoch = integer(input, 'epoch');
    const mode = text(input, 'mode', { max: 16 });
    if (mode !== 'account' && mode !== 'epoch') throw bad('"mode" must be "account" or "epoch"');
    const sealed = bytes(input, 'sealed', { max: MAX_SEALED_BYTES });
    const revision = integer(input, 'revision');
    const version = integer(input, 'version');
    if (version !== req.auth.account.receipts_version) {
      throw conflict('receipt_setting_changed', 'the receipts setting changed', { version: req.auth.account.receipts_version });
    }
    if (q.people.get(group.id).n > MAX_RECEIPT_PEOPLE) throw new HttpError(422, 'group_too_large', 'no receipts in groups over 20 people');
    const stored = q.one.get(group.id, req.auth.deviceId);
    if (stored && stored.revision >= revision) {
      res.json({ accepted: false, revision: stored.revision });
      return;
    }
    const sentAt = nowIso();
    q.put.run(group.id, req.auth.deviceId, req.auth.accountId, epoch, mode, sealed, sentAt, revision);
    const receipt = { groupId: group.id, deviceId: req.auth.deviceId, epoch, mode, sealed, sentAt, revision };
    if (mode === 'epoch') {
      realtime.toGroup(group.id, 'receipt:read', receipt, [req.auth.deviceId]);
    } else {
      const own = q.ownDevices.all(group.id, req.auth.accountId).map((r) => r.device_id);
      realtime.toDevices(own.filter((d) => d !== req.auth.deviceId), 'receipt:read', receipt);
    }
    res.json({ accepted: true, revision });
  });

  return router;
}

module.exports = { receiptsRoutes, receiptSettingsRoutes };
