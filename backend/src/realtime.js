'use strict';
// Socket.IO namespace "/realtime": authenticated by the access token in the handshake; rooms per
// account, session and device carry the fan-out. Events are hints; clients fetch the truth by REST.
const { Server } = require('socket.io');

const RENEW_AHEAD_MS = 60 * 1000;

function createRealtime(ctx, httpServer) {
  const io = new Server(httpServer, { transports: ['websocket', 'polling'], serveClient: false, maxHttpBufferSize: 1e5 });
  const nsp = io.of('/realtime');
  const timers = new Map();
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
  });

  const deviceRooms = (deviceIds) => deviceIds.map((id) => `device:${id}`);

  return {
    io,
    toDevices(deviceIds, event, payload) {
      if (deviceIds.length > 0) nsp.to(deviceRooms(deviceIds)).emit(event, payload);
    },
    toAccount(accountId, event, payload) {
      nsp.to(`account:${accountId}`).emit(event, payload);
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
