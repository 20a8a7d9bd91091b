'use strict';
// Groups: creation (with the welcomes of the first commit), the list with its entity tag, one
// group, rename, avatar, leaving and the resettling of a notes chat.
const express = require('express');
const { newId } = require('../crypto');
const { bad, body, humanName, integer, flag, bytes, forbidden, conflict, nowIso } = require('../http');
const { parseWelcomes, welcomedDevices, storeInvites } = require('../welcomes');
const { readJpeg, storeAvatar, rawAvatar } = require('../avatars');

const MAX_MLS_ID_BYTES = 256;
const MAX_COMMIT_BYTES = 1024 * 1024;

function groupsRoutes(ctx) {
  const { db, groups, realtime } = ctx;
  const router = express.Router();
  const q = {
    mlsTaken: db.prepare('SELECT 1 FROM groups WHERE mls_group_id = ?'),
    directOf: db.prepare(`SELECT g.id FROM groups g WHERE g.direct_key = ? AND EXISTS
      (SELECT 1 FROM group_members m WHERE m.group_id = g.id AND m.account_id = ?) ORDER BY g.created_at LIMIT 1`),
    insert: db.prepare(`INSERT INTO groups (id, mls_group_id, epoch, is_direct, is_solo, owner_account_id, direct_key, name, created_at)
      VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`),
    commit: db.prepare('INSERT OR REPLACE INTO commits (group_id, epoch, payload, device_id) VALUES (?, ?, ?, ?)'),
    rename: db.prepare('UPDATE groups SET name = ? WHERE id = ?'),
    avatar: db.prepare('UPDATE groups SET avatar_id = ? WHERE id = ?'),
    ownDevicesIn: db.prepare('SELECT device_id FROM group_members WHERE group_id = ? AND account_id = ?'),
  };

  const requireDevice = (req) => {
    if (!req.auth.deviceId) throw bad('register a device first');
    return req.auth.deviceId;
  };
  const reply = (req, res, group, status = 200) => res.status(status).json(groups.view(groups.get(group.id), req.auth.accountId));
  const updated = (groupId) => realtime.toGroup(groupId, 'group:updated', { groupId });

  router.get('/', (req, res) => {
    const list = groups.listFor(req.auth).map((g) => groups.view(g, req.auth.accountId));
    const etag = groups.etagOf(list);
    res.set('ETag', etag);
    if (req.get('if-none-match') === etag) {
      res.status(304).end();
      return;
    }
    res.json(list);
  });

  router.post('/', (req, res) => {
    const deviceId = requireDevice(req);
    const input = body(req);
    const isDirect = flag(input, 'isDirect');
    const isSolo = flag(input, 'isSolo', { optional: true }) === true;
    const name = humanName(input, 'name', { optional: true });
    const mlsGroupId = bytes(input, 'mlsGroupId', { max: MAX_MLS_ID_BYTES });
    const epoch = integer(input, 'epoch');
    const commit = bytes(input, 'commit', { max: MAX_COMMIT_BYTES });
    const welcomed = welcomedDevices(db, parseWelcomes(input)).filter((w) => w.device.id !== deviceId);
    const me = req.auth.accountId;
    const others = [...new Set(welcomed.map((w) => w.device.account_id).filter((a) => a !== me))];
    if (isDirect && isSolo) throw bad('a chat is not both direct and solo');
    if (isDirect && others.length !== 1) throw bad('a direct chat names exactly one other person');
    if (isSolo && others.length > 0) throw bad('a notes chat holds only the account\'s own devices');
    const directKey = isDirect ? [me, others[0]].sort().join('|') : null;
    if (directKey) {
      const existing = q.directOf.get(directKey, me);
      if (existing) throw conflict('direct_exists', 'a direct chat with this person exists', { existingGroupId: existing.id });
    }
    if (q.mlsTaken.get(mlsGroupId)) throw conflict('mls_group_taken', 'this MLS group is registered already');
    const id = newId();
    db.transaction(() => {
      q.insert.run(id, mlsGroupId, epoch, isDirect ? 1 : 0, isSolo ? 1 : 0, isSolo ? me : null, directKey, name ?? null, nowIso());
      groups.addMember(id, deviceId, me, 0);
      for (const w of welcomed) groups.addMember(id, w.device.id, w.device.account_id, 0);
      q.commit.run(id, epoch, commit, deviceId);
      storeInvites(db, id, epoch, welcomed);
    })();
    groups.membersChanged(id);
    realtime.toDevices(welcomed.map((w) => w.device.id), 'group:invite', { groupId: id });
    reply(req, res, { id }, 201);
  });

  router.get('/:id', (req, res) => {
    reply(req, res, groups.forRoute(req));
  });

  router.patch('/:id', (req, res) => {
    const group = groups.forRoute(req);
    const name = humanName(body(req), 'name');
    if (group.is_direct) throw forbidden('a direct chat has no name of its own');
    q.rename.run(name, group.id);
    updated(group.id);
    reply(req, res, group);
  });

  router.post('/:id/avatar', rawAvatar(), (req, res) => {
    const group = groups.forRoute(req);
    q.avatar.run(storeAvatar(db, readJpeg(req)), group.id);
    updated(group.id);
    reply(req, res, group);
  });

  router.delete('/:id/avatar', (req, res) => {
    const group = groups.forRoute(req);
    q.avatar.run(null, group.id);
    updated(group.id);
    reply(req, res, group);
  });

  router.post('/:id/leave', (req, res) => {
    const group = groups.forRoute(req);
    const own = q.ownDevicesIn.all(group.id, req.auth.accountId).map((r) => r.device_id);
    db.transaction(() => {
      for (const deviceId of own) {
        groups.removeMember(group.id, deviceId);
        groups.addPending(group.id, deviceId, req.auth.accountId);
      }
    })();
    groups.membersChanged(group.id);
    realtime.toDevices(own, 'group:removed', { groupId: group.id });
    updated(group.id);
    res.json({ ok: true });
  });

  router.post('/:id/resettle', (req, res) => {
    const deviceId = requireDevice(req);
    const group = groups.forRoute(req, { membership: false });
    if (!group.is_solo || group.owner_account_id !== req.auth.accountId) throw forbidden('only the owner resettles a notes chat');
    const input = body(req);
    const mlsGroupId = bytes(input, 'mlsGroupId', { max: MAX_MLS_ID_BYTES });
    const epoch = integer(input, 'epoch');
    const commit = bytes(input, 'commit', { max: MAX_COMMIT_BYTES });
    if (q.mlsTaken.get(mlsGroupId)) throw conflict('mls_group_taken', 'this MLS group is registered already');
    const before = groups.memberDevices(group.id).filter((d) => d !== deviceId);
    db.transaction(() => {
      db.prepare('UPDATE groups SET mls_group_id = ?, epoch = ? WHERE id = ?').run(mlsGroupId, epoch, group.id);
      db.prepare('DELETE FROM group_members WHERE group_id = ?').run(group.id);
      db.prepare('DELETE FROM pending_removals WHERE group_id = ?').run(group.id);
      db.prepare('DELETE FROM commits WHERE group_id = ?').run(group.id);
      db.prepare('DELETE FROM invites WHERE group_id = ?').run(group.id);
      groups.addMember(group.id, deviceId, req.auth.accountId, group.seq);
      q.commit.run(group.id, epoch, commit, deviceId);
    })();
    groups.membersChanged(group.id);
    realtime.toDevices(before, 'group:removed', { groupId: group.id });
    reply(req, res, group);
  });

  return router;
}

module.exports = { groupsRoutes };
