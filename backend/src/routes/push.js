'use strict';
// Push tokens of the account's devices; the latest registration of a token owns it.
const express = require('express');
const { body, text } = require('../http');

function pushRoutes(ctx) {
  const router = express.Router();
  const upsert = ctx.db.prepare(`INSERT INTO push_tokens (token, account_id, platform) VALUES (?, ?, ?)
    ON CONFLICT (token) DO UPDATE SET account_id = excluded.account_id, platform = excluded.platform`);
  const remove = ctx.db.prepare('DELETE FROM push_tokens WHERE token = ? AND account_id = ?');

  router.post('/tokens', (req, res) => {
    const input = body(req);
    const platform = text(input, 'platform', { max: 32 });
    const token = text(input, 'token', { max: 4096 });
    upsert.run(token, req.auth.accountId, platform);
    res.json({ ok: true });
  });

  router.delete('/tokens/:token', (req, res) => {
    remove.run(req.params.token, req.auth.accountId);
    res.json({ ok: true });
  });

  return router;
}

module.exports = { pushRoutes };
