'use strict';
// Group rows, membership and the group object as clients read it.
const crypto = require('node:crypto');
const { notFound, forbidden, pathId } = require('./http');

function createGroupsStore(ctx) {
  const { db } = ctx;
  const q = {
    group: db.prepare('SELECT * FROM groups WHERE id = ?'),
    members: db.prepare(`SELECT m.device_id, m.account_id, m.joined_at_seq, d.signature_public_key, d.identity_signature,
      d.identity_generation, a.display_name, a.username, a.avatar_id, a.identity_public_key
      FROM group_members m JOIN devices d ON d.id = m.device_id JOIN accounts a ON a.id = m.account_id
      WHERE m.group_id = ? ORDER BY m.position`),
    pending: db.prepare(`SELECT p.device_id, p.account_id, d.signature_public_key, d.identity_signature, d.identity_generation,
      a.display_name, a.username, a.avatar_id, a.identity_public_key
      FROM pending_removals p JOIN devices d ON d.id = p.device_id JOIN accounts a ON a.id = p.account_id
      WHERE p.group_id = ? ORDER BY p.rowid`),
    memberDevices: db.prepare('SELECT device_id FROM group_members WHERE group_id = ? ORDER BY position').pluck(),
    isDeviceMember: db.prepare('SELECT 1 FROM group_members WHERE group_id = ? AND device_id = ?'),
    isAccountMember: db.prepare('SELECT 1 FROM group_members WHERE group_id = ? AND account_id = ?'),
    groupsOfDevice: db.prepare(`SELECT g.* FROM groups g JOIN group_members m ON m.group_id = g.id
      WHERE m.device_id = ? ORDER BY g.created_at, g.id`),
    groupsOfAccount: db.prepare(`SELECT DISTINCT g.* FROM groups g JOIN group_members m ON m.group_id = g.id
      WHERE m.account_id = ? ORDER BY g.created_at, g.id`),
    nextPosition: db.prepare('SELECT COALESCE(MAX(position), 0) + 1 AS p FROM group_members WHERE group_id = ?'),
    addMember: db.prepare(`INSERT OR IGNORE INTO group_members (group_id, device_id, account_id, joined_at_seq, position)
      VALUES (?, ?, ?, ?, ?)`),
    removeMember: db.prepare('DELETE FROM group_members WHERE group_id = ? AND device_id = ?'),
    addPending: db.prepare('INSERT OR IGNORE INTO pending_removals (group_id, device_id, account_id) VALUES (?, ?, ?)'),
    removePending: db.prepare('DELETE FROM pending_removals WHERE group_id = ? AND device_id = ?'),
    groupsWithDevice: db.prepare('SELECT group_id FROM group_members WHERE device_id = ?'),
  };

  const avatarUrl = (id) => (id ? `${ctx.config.publicUrl}/api/avatars/${id}` : undefined);

  function memberView(row) {
    return {
      deviceId: row.device_id,
      userId: row.account_id,
      displayName: row.display_name,
      signaturePublicKey: row.signature_public_key,
      deviceSignatureKey: row.signature_public_key,
      ...(row.identity_public_key ? { identityPublicKey: row.identity_public_key } : {}),
      ...(row.identity_signature ? { identitySignature: row.identity_signature } : {}),
      ...(row.identity_generation != null ? { identityGeneration: row.identity_generation } : {}),
      username: row.username,
      ...(row.avatar_id ? { avatarUrl: avatarUrl(row.avatar_id) } : {}),
    };
  }

  function view(group, accountId) {
    const members = q.members.all(group.id);
    const own = members.filter((m) => m.account_id === accountId).map((m) => m.joined_at_seq);
    return {
      id: group.id,
      isDirect: group.is_direct === 1,
      isSolo: group.is_solo === 1,
      mlsGroupId: group.mls_group_id,
      epoch: group.epoch,
      members: members.map(memberView),
      ...(group.name != null ? { name: group.name } : {}),
      ...(group.avatar_id ? { avatarUrl: avatarUrl(group.avatar_id) } : {}),
      createdAt: group.created_at,
      lastMessageAt: group.last_message_at,
      messageCount: group.message_count,
      messageSeq: group.seq,
      joinedAtSeq: own.length ? Math.min(...own) : group.seq,
      pendingRemovals: q.pending.all(group.id).map(memberView),
    };
  }

  function isMember(groupId, auth) {
    return auth.deviceId
      ? Boolean(q.isDeviceMember.get(groupId, auth.deviceId))
      : Boolean(q.isAccountMember.get(groupId, auth.accountId));
  }

  // The group of a route's ":id", refusing unknown groups (404) and non-members (403).
  function forRoute(req, { membership = true } = {}) {
    const group = q.group.get(pathId(req.params.id, 'group'));
    if (!group) throw notFound('group');
    if (membership && !isMember(group.id, req.auth)) throw forbidden('not a member of this group', 'not_member');
    return group;
  }

  function listFor(auth) {
    return auth.deviceId ? q.groupsOfDevice.all(auth.deviceId) : q.groupsOfAccount.all(auth.accountId);
  }

  function addMember(groupId, deviceId, accountId, joinedAtSeq) {
    q.addMember.run(groupId, deviceId, accountId, joinedAtSeq, q.nextPosition.get(groupId).p);
    q.removePending.run(groupId, deviceId);
  }

  // A device that left the account stays in the groups' trees until a member commits its removal.
  function markDeviceGone(deviceId, accountId) {
    const groups = q.groupsWithDevice.all(deviceId).map((r) => r.group_id);
    db.transaction(() => {
      for (const groupId of groups) {
        q.removeMember.run(groupId, deviceId);
        q.addPending.run(groupId, deviceId, accountId);
      }
    })();
    for (const groupId of groups) {
      membersChanged(groupId);
      ctx.realtime.toGroup(groupId, 'group:updated', { groupId });
    }
  }

  const memberDevices = (groupId) => q.memberDevices.all(groupId);
  // Call after every committed change of a group's members: the group's realtime room follows.
  const membersChanged = (groupId) => ctx.realtime.syncGroup(groupId, memberDevices(groupId));

  return {
    get: (id) => q.group.get(id),
    view,
    isMember,
    forRoute,
    listFor,
    memberDevices,
    membersChanged,
    pendingRows: (groupId) => q.pending.all(groupId),
    addMember,
    removeMember: (groupId, deviceId) => {
      q.removeMember.run(groupId, deviceId);
      q.removePending.run(groupId, deviceId);
    },
    addPending: (groupId, deviceId, accountId) => q.addPending.run(groupId, deviceId, accountId),
    markDeviceGone,
    etagOf: (payload) => `"${crypto.createHash('sha256').update(JSON.stringify(payload)).digest('base64url')}"`,
    avatarUrl,
  };
}

module.exports = { createGroupsStore };
