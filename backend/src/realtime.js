'use strict';
// Socket.IO namespace "/realtime": authenticated by the access token in the handshake; rooms per
// account, session, device and group carry the fan-out. A socket is in the room of each group its
// device is a member of, so a group event goes to one room. Events are hints; clients fetch the
// truth by REST.
const { Server } = require('socket.io');

const NAMESPACE = '/realtime';
const RENEW_AHEAD_MS = 60 * 1000;

// One event as it travels on a WebSocket connection: a Socket.IO event packet of the namespace
// ("2/realtime,[name, payload]") in an Engine.IO message packet ("4..."), in one unmasked text frame.
function eventFrame(event, payload) {
  const data = Buffer.from(`42${NAMESPACE},${JSON.stringify([event, payload])}`);
  let header;
  if (data.length < 126) {
    header = Buffer.from([0x81, data.length]);
  } else if (data.length < 0x10000) {
    header = Buffer.from([0x81, 126, data.length >> 8, data.length & 0xff]);
  } else {
    header = Buffer.alloc(10);
    header[0] = 0x81;
    header[1] = 127;
    header.writeBigUInt64BE(BigInt(data.length), 2);
  }
  return Buffer.concat([header, data]);
}

// The TCP socket under an open WebSocket connection whose transport has nothing queued, so bytes
// written to it now arrive after everything sent before; null otherwise.
function idleTcpSocketOf(socket) {
  const transport = socket.conn && socket.conn.readyState === 'open' ? socket.conn.transport : null;
  if (!transport || transport.name !== 'websocket' || !transport.writable) return null;
  const ws = transport.socket;
  const raw = ws && ws.readyState === 1 ? ws._socket : null;
  return raw && !raw.destroyed ? raw : null;
}

function createRealtime(ctx, httpServer) {
  const io = new Server(httpServer, { transports: ['websocket'], serveClient: false, maxHttpBufferSize: 1e5 });
  const nsp = io.of(NAMESPACE);
  const timers = new Map();
  const pending = [];
  const sessionRow = ctx.db.prepare('SELECT * FROM sessions WHERE id = ?');
  const groupsOfDevice = ctx.db.prepare('SELECT group_id FROM group_members WHERE device_id = ?').pluck();

  function clearTimers(socket) {
    for (const timer of timers.get(socket.id) || []) clearTimeout(timer);
    timers.delete(socket.id);
  }

  // One renew hint ahead of expiry; at expiry the socket is told and closed.
  function armTimers(socket, session) {
    clearTimers(socket);
    const left = session.access_expires - Date.now();
    const renew = setTimeout(() => socket.emit('session:renew', { expiresAt: new Date(session.access_expires).toISOString() }),
      Math.max(0, left - RENEW_AHEAD_MS));
    const expire = setTimeout(() => {
      socket.emit('session:closed', { reason: 'token' });
      socket.disconnect(true);
    }, Math.max(0, left));
    renew.unref();
    expire.unref();
    timers.set(socket.id, [renew, expire]);
  }

  nsp.use((socket, next) => {
    const auth = socket.handshake.auth || {};
    try {
      const session = ctx.sessions.resolveAccess(auth.token);
      socket.data.sessionId = session.id;
      socket.data.accountId = session.account_id;
      socket.data.deviceId = session.device_id;
      next();
    } catch (err) {
      next(new Error(err.code || 'unauthorized'));
    }
  });

  const deviceRoom = (deviceId) => `device:${deviceId}`;
  const groupRoom = (groupId) => `group:${groupId}`;
  const deviceRooms = (deviceId) => [deviceRoom(deviceId), ...groupsOfDevice.all(deviceId).map(groupRoom)];

  nsp.on('connection', (socket) => {
    socket.join([`account:${socket.data.accountId}`, `session:${socket.data.sessionId}`]);
    if (socket.data.deviceId) socket.join(deviceRooms(socket.data.deviceId));
    armTimers(socket, sessionRow.get(socket.data.sessionId));
    socket.on('disconnect', () => clearTimers(socket));
  });

  // Events of one event-loop turn are sent together after it. Each event is encoded once; each
  // connection gets the frames of all its events in one write, and connections that get the same
  // events share the bytes. A connection whose transport is busy gets them through Socket.IO, which
  // queues them behind what it already holds.
  function flush() {
    const batch = pending.splice(0);
    if (batch.length === 0) return;
    const eventsOf = new Map();
    batch.forEach(([targets, except], index) => {
      const excluded = new Set();
      for (const room of except) for (const id of nsp.adapter.rooms.get(room) || []) excluded.add(id);
      for (const room of targets) {
        for (const id of nsp.adapter.rooms.get(room) || []) {
          if (excluded.has(id)) continue;
          const events = eventsOf.get(id);
          if (!events) eventsOf.set(id, [index]);
          else if (events[events.length - 1] !== index) events.push(index);
        }
      }
    });
    const frames = [];
    const shared = new Map();
    for (const [id, events] of eventsOf) {
      const socket = nsp.sockets.get(id);
      if (!socket) continue;
      const raw = idleTcpSocketOf(socket);
      if (!raw) {
        for (const index of events) socket.emit(batch[index][2], batch[index][3]);
        continue;
      }
      const key = events.join(',');
      let bytes = shared.get(key);
      if (!bytes) {
        bytes = Buffer.concat(events.map((index) => (frames[index] ??= eventFrame(batch[index][2], batch[index][3]))));
        shared.set(key, bytes);
      }
      raw.write(bytes);
    }
  }

  function send(targets, event, payload, except = []) {
    if (pending.push([targets, except, event, payload]) === 1) setImmediate(flush);
  }

  // Moves the sockets of the group's room to match its member devices. Events queued before the
  // change leave first, to the members they were meant for.
  function syncGroup(groupId, memberDeviceIds) {
    flush();
    const room = groupRoom(groupId);
    const members = new Set(memberDeviceIds);
    for (const id of nsp.adapter.rooms.get(room) || []) {
      const socket = nsp.sockets.get(id);
      if (socket && !members.has(socket.data.deviceId)) socket.leave(room);
    }
    for (const deviceId of members) {
      for (const id of nsp.adapter.rooms.get(deviceRoom(deviceId)) || []) {
        const socket = nsp.sockets.get(id);
        if (socket && socket.data.deviceId === deviceId) socket.join(room);
      }
    }
  }

  return {
    toDevices(deviceIds, event, payload) {
      if (deviceIds.length > 0) send(deviceIds.map(deviceRoom), event, payload);
    },
    // To the member devices of a group, leaving out the devices in `exceptDeviceIds`.
    toGroup(groupId, event, payload, exceptDeviceIds = []) {
      send([groupRoom(groupId)], event, payload, exceptDeviceIds.map(deviceRoom));
    },
    syncGroup,
    toAccount(accountId, event, payload) {
      send([`account:${accountId}`], event, payload);
    },
    bindDevice(sessionId, deviceId) {
      flush();
      const rooms = deviceRooms(deviceId);
      for (const id of nsp.adapter.rooms.get(`session:${sessionId}`) || []) {
        const socket = nsp.sockets.get(id);
        socket.data.deviceId = deviceId;
        socket.join(rooms);
      }
    },
    // A refresh gives the session a new access token; sockets keep their connection, with timers
    // for the new expiry (the client reconnects with the new token anyway).
    sessionRenewed(sessionId) {
      const session = sessionRow.get(sessionId);
      for (const socket of nsp.sockets.values()) if (socket.data.sessionId === sessionId) armTimers(socket, session);
    },
    closeSession(sessionId, reason) {
      const room = `session:${sessionId}`;
      nsp.to(room).emit('session:closed', { reason });
      nsp.in(room).disconnectSockets(true);
    },
    // `cut` ends the connections without a goodbye, as a lost network would, so the clients
    // reconnect; otherwise the server disconnects them, which clients do not retry.
    dropSockets(accountId, cut = false) {
      if (!cut) {
        if (accountId) nsp.in(`account:${accountId}`).disconnectSockets(true);
        else nsp.disconnectSockets(true);
        return;
      }
      for (const socket of nsp.sockets.values()) {
        if (accountId && socket.data.accountId !== accountId) continue;
        const ws = socket.conn && socket.conn.transport && socket.conn.transport.socket;
        const raw = ws && ws._socket;
        if (raw && !raw.destroyed) raw.destroy();
        else socket.conn.close();
      }
    },
    close: () => new Promise((resolve) => io.close(() => resolve())),
  };
}

module.exports = { createRealtime };
