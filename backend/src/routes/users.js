'use strict';
// User records and lookups, and the own avatar.
const express = require('express');
const { notFound, isId } = require('../http');
const { readJpeg, storeAvatar, rawAvatar } = require('../avatars');

function usersRoutes(ctx) {
  const { db, groups, limiter } = ctx;
  const router = express.Router();
  const q = {
    byId: db.prepare('SELECT * FROM accounts WHERE id = ?'),
    byName: db.prepare('SELECT * FROM accounts WHERE username = ?'),
    avatar: db.prepare('UPDATE accounts SET avatar_id = ? WHERE id = ?'),
  };

  const view = (a) => ({
    id: a.id,
    displayName: a.display_name,
    username: a.username,
    ...(a.avatar_id ? { avatarUrl: groups.avatarUrl(a.avatar_id) } : {}),
  });
  const own = (a) => ({ ...view(a), email: a.email, emailVerified: a.email_verified === 1 });
  const reloadOwn = (req, res) => res.json(own(q.byId.get(req.auth.accountId)));

  router.get('/me', (req, res) => res.json(own(req.auth.account)));

  router.post('/me/avatar', rawAvatar(), (req, res) => {
    q.avatar.run(storeAvatar(db, readJpeg(req)), req.auth.accountId);
    reloadOwn(req, res);
  });

  router.delete('/me/avatar', (req, res) => {
    q.avatar.run(null, req.auth.accountId);
    reloadOwn(req, res);
  });

  router.get('/by-username/:name', (req, res) => {
    limiter.hit(`lookup|${req.auth.accountId}`, 30, 60 * 1000);
    const account = q.byName.get(String(req.params.name).toLowerCase());
    if (!account) throw notFound('user');
    res.json(view(account));
  });

  router.get('/:id', (req, res) => {
    const account = isId(req.params.id) ? q.byId.get(req.params.id) : null;
    if (!account) throw notFound('user');
    res.json(view(account));
  });

  return router;
}

module.exports = { usersRoutes };
