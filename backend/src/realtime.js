'use strict';
// Socket.IO namespace "/realtime": authenticated by the access token in the handshake; rooms per
// account, session and device carry the fan-out. Events are hints; clients fetch the truth by REST.
const { Server } = require('socket.io');

const RENEW_AHEAD_MS = 60 * 1000;

// The TCP socket under a WebSocket connection (null if the transport is not the one we expect).
function tcpSocketOf(socket) {
  const raw = socket.conn && socket.conn.transport && socket.conn.transport.socket && socket.conn.transport.socket._socket;
  return raw && typeof raw.cork === 'function' ? raw : null;
}

// Writes a burst of frames to one connection in one system call instead of one call per frame:
// the socket is corked until the end of the current tick.
function corkForTick(raw) {
  raw.cork();
  process.nextTick(() => raw.uncork());
}

function createRealtime(ctx, httpServer) {
  const io = new Server(httpServer, { transports: ['websocket'], serveClient: false, maxHttpBufferSize: 1e5 });
  const nsp = io.of('/realtime');
  const timers = new Map();
  const pending = [];
  const sessionRow = ctx.db.prepare('SELECT * FROM sessions WHERE id = ?');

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

  nsp.on('connection', (socket) => {
    socket.join([`account:${socket.data.accountId}`, `session:${socket.data.sessionId}`]);
    if (socket.data.deviceId) socket.join(`device:${socket.data.deviceId}`);
    armTimers(socket, sessionRow.get(socket.data.sessionId));
    socket.on('disconnect', () => clearTimers(socket));
    // Frames queued while the previous write was under way leave together on the next drain.
    const raw = tcpSocketOf(socket);
    if (raw) socket.conn.transport.on('drain', () => corkForTick(raw));
  });

  // Events of one event-loop turn are sent together after it, with every receiving connection
  // corked, so that a burst costs one write per connection.
  function flush() {
    const batch = pending.splice(0);
    const rooms = new Set(batch.flatMap(([targets]) => targets));
    const sockets = new Set();
    for (const room of rooms) for (const id of nsp.adapter.rooms.get(room) || []) sockets.add(id);
    for (const id of sockets) {
      const raw = nsp.sockets.get(id) && tcpSocketOf(nsp.sockets.get(id));
      if (raw) corkForTick(raw);
    }
    for (const [targets, event, payload] of batch) nsp.to(targets).emit(event, payload);
  }

  function send(targets, event, payload) {
    if (pending.push([targets, event, payload]) === 1) setImmediate(flush);
  }

  const deviceRooms = (deviceIds) => deviceIds.map((id) => `device:${id}`);

  return {
    toDevices(deviceIds, event, payload) {
      if (deviceIds.length > 0) send(deviceRooms(deviceIds), event, payload);
    },
    toAccount(accountId, event, payload) {
      send([`account:${accountId}`], event, payload);
    },
    bindDevice(sessionId, deviceId) {
      nsp.in(`session:${sessionId}`).socketsJoin(`device:${deviceId}`);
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
    dropSockets(accountId) {
      if (accountId) nsp.in(`account:${accountId}`).disconnectSockets(true);
      else nsp.disconnectSockets(true);
    },
    close: () => new Promise((resolve) => io.close(() => resolve())),
  };
}

module.exports = { createRealtime };
