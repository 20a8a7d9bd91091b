'use strict';
// Commits in epoch order, with the membership they change, and the invites (welcomes) they leave.
const express = require('express');
const { bad, body, integer, bytes, textList, conflict, notFound, pathId } = require('../http');
const { parseWelcomes, welcomedDevices, storeInvites } = require('../welcomes');

const MAX_COMMIT_BYTES = 1024 * 1024;
const COMMIT_PAGE = 500;

function invitesRoutes(ctx) {
  const { db } = ctx;
  const router = express.Router();
  const q = {
    list: db.prepare('SELECT * FROM invites WHERE device_id = ? AND acked = 0 ORDER BY rowid'),
    get: db.prepare('SELECT * FROM invites WHERE id = ?'),
    ack: db.prepare('UPDATE invites SET acked = 1 WHERE id = ?'),
  };
  router.get('/invites', (req, res) => {
    const rows = req.auth.deviceId ? q.list.all(req.auth.deviceId) : [];
    res.json(rows.map((r) => ({ id: r.id, groupId: r.group_id, payload: r.payload, epoch: r.epoch })));
  });
  router.post('/invites/:inviteId/ack', (req, res) => {
    const invite = q.get.get(pathId(req.params.inviteId, 'invite'));
    if (!invite || invite.device_id !== req.auth.deviceId) throw notFound('invite');
    q.ack.run(invite.id);
    res.json({ ok: true });
  });
  return router;
}

function commitsRoutes(ctx) {
  const { db, groups, realtime } = ctx;
  const router = express.Router({ mergeParams: true });
  const q = {
    insert: db.prepare('INSERT INTO commits (group_id, epoch, payload, device_id) VALUES (?, ?, ?, ?)'),
    since: db.prepare('SELECT epoch, payload FROM commits WHERE group_id = ? AND epoch > ? ORDER BY epoch LIMIT ?'),
    setEpoch: db.prepare('UPDATE groups SET epoch = ? WHERE id = ? AND epoch = ?'),
  };

  // Refuses membership changes the kind of chat does not allow.
  function checkAccounts(group, req, added) {
    for (const { device } of added) {
      if (group.is_solo && device.account_id !== group.owner_account_id) throw bad('a notes chat holds only its owner\'s devices');
      if (group.is_direct && !group.direct_key.split('|').includes(device.account_id)) throw bad('a direct chat stays between two people');
    }
  }

  router.post('/', (req, res) => {
    const group = groups.forRoute(req);
    if (!req.auth.deviceId) throw bad('register a device first');
    const input = body(req);
    const epoch = integer(input, 'epoch');
    const payload = bytes(input, 'payload', { max: MAX_COMMIT_BYTES });
    const addedIds = textList(input, 'addedDeviceIds', { optional: true, max: 200 }) ?? [];
    const removedIds = textList(input, 'removedDeviceIds', { optional: true, max: 200 }) ?? [];
    const welcomed = welcomedDevices(db, parseWelcomes(input));
    if (epoch !== group.epoch + 1) {
      throw conflict('epoch_taken', 'the group is at another epoch', { currentEpoch: group.epoch });
    }
    const members = new Set(groups.memberDevices(group.id));
    const pending = new Set(groups.pendingRows(group.id).map((r) => r.device_id));
    const welcomedIds = welcomed.map((w) => w.device.id);
    if (addedIds.some((id) => members.has(id))) throw bad('an added device is a member already');
    if (addedIds.length !== welcomedIds.length || addedIds.some((id) => !welcomedIds.includes(id))) {
      throw bad('every added device needs a welcome, and only those');
    }
    if (removedIds.some((id) => !members.has(id) && !pending.has(id))) throw bad('a removed device is not in the group');
    if (removedIds.includes(req.auth.deviceId)) throw bad('a device does not remove itself; leave the group instead');
    checkAccounts(group, req, welcomed);
    const applied = db.transaction(() => {
      if (q.setEpoch.run(epoch, group.id, group.epoch).changes === 0) return false;
      q.insert.run(group.id, epoch, payload, req.auth.deviceId);
      for (const w of welcomed) groups.addMember(group.id, w.device.id, w.device.account_id, group.seq);
      for (const id of removedIds) groups.removeMember(group.id, id);
      storeInvites(db, group.id, epoch, welcomed);
      return true;
    })();
    if (!applied) throw conflict('epoch_taken', 'the group is at another epoch', { currentEpoch: groups.get(group.id).epoch });
    if (addedIds.length || removedIds.length) groups.membersChanged(group.id);
    const notNotified = [req.auth.deviceId, ...welcomedIds];
    realtime.toGroup(group.id, 'group:commit', { groupId: group.id, epoch }, notNotified);
    realtime.toDevices(welcomedIds, 'group:invite', { groupId: group.id });
    realtime.toDevices(removedIds.filter((id) => members.has(id)), 'group:removed', { groupId: group.id });
    if (addedIds.length || removedIds.length) realtime.toGroup(group.id, 'group:updated', { groupId: group.id }, notNotified);
    res.json({ epoch });
  });

  router.get('/', (req, res) => {
    const group = groups.forRoute(req);
    const raw = req.query.since ?? '0';
    if (typeof raw !== 'string' || !/^\d{1,15}$/.test(raw)) throw bad('"since" must be a non-negative integer');
    res.json(q.since.all(group.id, Number(raw), COMMIT_PAGE));
  });

  return router;
}

module.exports = { commitsRoutes, invitesRoutes };
