'use strict';
// Test-only routes and failure injection, mounted only with --test-hooks.
const express = require('express');
const { body, text, integer, flag, notFound } = require('../http');

// Lets the reply's head and its first `limit` body bytes out, then closes the connection: a
// transfer interrupted midway.
function cutReplyAfter(req, res, limit) {
  let sent = 0;
  const write = res.write.bind(res);
  res.write = (chunk, encoding, callback) => {
    const bytes = Buffer.isBuffer(chunk) ? chunk : Buffer.from(chunk, typeof encoding === 'string' ? encoding : 'utf8');
    if (sent + bytes.length < limit) {
      sent += bytes.length;
      return write(bytes, typeof encoding === 'function' ? encoding : callback);
    }
    res.write = () => false;
    res.end = () => res;
    write(bytes.subarray(0, limit - sent), () => req.socket.end());
    sent = limit;
    return false;
  };
}

function createFaults() {
  const faults = [];
  // Runs before every /api route: the first matching fault answers, delays or drops the request.
  function middleware(req, res, next) {
    const index = faults.findIndex((f) => req.path.startsWith(f.path) && (!f.method || f.method === req.method));
    if (index < 0 || req.path.startsWith('/_test/')) {
      next();
      return;
    }
    const fault = faults[index];
    fault.count -= 1;
    if (fault.count <= 0) faults.splice(index, 1);
    const act = () => {
      if (fault.drop) req.socket.destroy();
      else if (fault.cutAfterBytes !== undefined) {
        cutReplyAfter(req, res, fault.cutAfterBytes);
        next();
      }
      else if (fault.status) res.status(fault.status).json({ message: 'injected failure', error: 'injected' });
      else next();
    };
    if (fault.delayMs) setTimeout(act, fault.delayMs);
    else act();
  }
  return { faults, middleware };
}

function testHookRoutes(ctx, faults) {
  const router = express.Router();

  router.get('/mail', (req, res) => {
    const code = ctx.mail.lastCode(String(req.query.email || '').toLowerCase(), String(req.query.kind || 'verify'));
    if (!code) throw notFound('mail');
    res.json({ code });
  });

  router.post('/faults', (req, res) => {
    const input = body(req);
    faults.faults.push({
      path: text(input, 'path', { max: 512 }),
      method: text(input, 'method', { max: 10, optional: true }),
      status: integer(input, 'status', { min: 300, max: 599, optional: true }),
      delayMs: integer(input, 'delayMs', { max: 60000, optional: true }),
      drop: flag(input, 'drop', { optional: true }),
      cutAfterBytes: integer(input, 'cutAfterBytes', { min: 0, optional: true }),
      count: integer(input, 'count', { min: 1, max: 1000, optional: true }) ?? 1,
    });
    res.json({ ok: true });
  });

  router.delete('/faults', (_req, res) => {
    faults.faults.length = 0;
    res.json({ ok: true });
  });

  router.post('/realtime/drop', (req, res) => {
    const input = body(req);
    ctx.realtime.dropSockets(text(input, 'userId', { optional: true }), flag(input, 'cut', { optional: true }));
    res.json({ ok: true });
  });

  router.post('/sessions/expire', (req, res) => {
    const userId = text(body(req), 'userId');
    ctx.db.prepare("UPDATE sessions SET access_expires = ? WHERE account_id = ? AND state = 'active'").run(Date.now(), userId);
    ctx.sessions.changed();
    res.json({ ok: true });
  });

  return router;
}

module.exports = { createFaults, testHookRoutes };
