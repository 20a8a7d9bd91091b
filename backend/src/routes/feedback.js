'use strict';
// Feedback letters from the application, at most five an hour per account.
const express = require('express');
const { bad, body, text, flag, nowIso } = require('../http');

const KINDS = new Set(['broken', 'idea', 'dislike']);

function feedbackRoutes(ctx) {
  const router = express.Router();
  const insert = ctx.db.prepare(`INSERT INTO feedback (account_id, kind, text, app_build, platform, crash_log, created_at)
    VALUES (?, ?, ?, ?, ?, ?, ?)`);
  router.post('/', (req, res) => {
    const input = body(req);
    const kind = text(input, 'kind', { max: 16 });
    if (!KINDS.has(kind)) throw bad('"kind" must be broken, idea or dislike');
    const letter = text(input, 'text', { max: 10000, trim: true, lines: true });
    const anonymous = flag(input, 'anonymous');
    const appBuild = text(input, 'appBuild', { min: 0, max: 64 });
    const platform = text(input, 'platform', { min: 0, max: 256 });
    const crashLog = text(input, 'crashLog', { max: 64 * 1024, optional: true, lines: true });
    ctx.limiter.hit(`feedback|${req.auth.accountId}`, 5, 3600 * 1000);
    insert.run(anonymous ? null : req.auth.accountId, kind, letter, appBuild, platform, crashLog ?? null, nowIso());
    res.status(201).json({ ok: true });
  });
  return router;
}

module.exports = { feedbackRoutes };
