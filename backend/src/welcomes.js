'use strict';
// The welcome keys of group creation and commits: one shared "welcome" with "welcomeFor", or a
// "welcomes" list. Every welcomed device must be an active, linked device.
const { newId } = require('./crypto');
const { bad, bytes, textList, isId } = require('./http');

const MAX_WELCOME_BYTES = 512 * 1024;

function parseWelcomes(input) {
  if (input.welcome !== undefined || input.welcomeFor !== undefined) {
    if (input.welcomes !== undefined) throw bad('send either "welcome" or "welcomes"');
    const payload = bytes(input, 'welcome', { max: MAX_WELCOME_BYTES });
    return textList(input, 'welcomeFor', { max: 200 }).map((deviceId) => ({ deviceId, payload }));
  }
  if (input.welcomes === undefined) return [];
  if (!Array.isArray(input.welcomes) || input.welcomes.length > 200) throw bad('"welcomes" must be a list');
  return input.welcomes.map((entry) => {
    if (entry === null || typeof entry !== 'object' || typeof entry.deviceId !== 'string') throw bad('bad "welcomes" entry');
    return { deviceId: entry.deviceId, payload: bytes(entry, 'payload', { max: MAX_WELCOME_BYTES }) };
  });
}

// Resolves the welcomed devices; refuses unknown, inactive, unlinked or repeated ones.
function welcomedDevices(db, welcomes) {
  const seen = new Set();
  const byId = db.prepare('SELECT * FROM devices WHERE id = ?');
  return welcomes.map((w) => {
    const device = isId(w.deviceId) ? byId.get(w.deviceId) : null;
    if (!device || device.active !== 1 || device.linked !== 1) throw bad(`device ${w.deviceId} cannot join`);
    if (seen.has(device.id)) throw bad(`device ${w.deviceId} is welcomed twice`);
    seen.add(device.id);
    return { ...w, device };
  });
}

function storeInvites(db, groupId, epoch, welcomed) {
  const insert = db.prepare('INSERT INTO invites (id, group_id, device_id, payload, epoch) VALUES (?, ?, ?, ?, ?)');
  for (const w of welcomed) insert.run(newId(), groupId, w.device.id, w.payload, epoch);
}

module.exports = { parseWelcomes, welcomedDevices, storeInvites };
