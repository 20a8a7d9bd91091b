'use strict';
// Builds the service: database, HTTP routes under /api, the realtime namespace and the map files.
const fs = require('node:fs');
const path = require('node:path');
const http = require('node:http');
const crypto = require('node:crypto');
const express = require('express');
const { openDatabase, startCheckpoints } = require('./db');
const { RateLimiter } = require('./ratelimit');
const { createMail } = require('./mail');
const { createSessions } = require('./sessions');
const { createAccounts } = require('./accounts');
const { createArchiveData } = require('./archive_data');
const { createRealtime } = require('./realtime');
const { errorHandler, unknownRoute, jsonBody } = require('./http');
const { withDirectRoutes } = require('./direct_routes');
const { createGroupsStore } = require('./groups_store');
const { avatarRoutes } = require('./avatars');
const { authRoutes } = require('./routes/auth');
const { devicesRoutes } = require('./routes/devices');
const { linksRoutes } = require('./routes/links');
const { keyPackagesRoutes } = require('./routes/keypackages');
const { groupsRoutes } = require('./routes/groups');
const { commitsRoutes, invitesRoutes } = require('./routes/commits');
const { messagesRoutes, messagePoster } = require('./routes/messages');
const { receiptsRoutes, receiptSettingsRoutes } = require('./routes/receipts');
const { usersRoutes } = require('./routes/users');
const { attachmentsRoutes, blobRoutes } = require('./routes/attachments');
const { archiveRoutes, archiveBlobRoutes } = require('./routes/archive');
const { pushRoutes } = require('./routes/push');
const { feedbackRoutes } = require('./routes/feedback');
const { placesRoutes } = require('./routes/places');
const { mapsRoutes } = require('./routes/maps');
const { createSignedUrls } = require('./signed_urls');
const { privateFolder, tightenTree, writePrivateFile } = require('./private_files');
const { createFaults, testHookRoutes } = require('./routes/testhooks');

const DEFAULT_ACCESS_TTL_MS = 15 * 60 * 1000;
const DEFAULT_ARCHIVE_LIMIT_BYTES = 256 * 1024 * 1024;
const DEFAULT_ATTACHMENT_LIMIT_BYTES = 100 * 1024 * 1024;

function loadPepper(dataDir) {
  const file = path.join(dataDir, 'pepper.key');
  if (!fs.existsSync(file)) writePrivateFile(file, crypto.randomBytes(32));
  return fs.readFileSync(file);
}

function mountApi(ctx, app) {
  const api = express.Router();
  if (ctx.config.testHooks) {
    const faults = createFaults();
    ctx.faults = faults;
    api.use(faults.middleware);
    api.use('/_test', jsonBody(), testHookRoutes(ctx, faults));
  }
  api.use('/blobs', blobRoutes(ctx));
  api.use('/archive-blob', archiveBlobRoutes(ctx));
  api.use(jsonBody({ limit: '1mb' }));
  api.use('/auth', authRoutes(ctx));
  // Everything below needs a bearer, checked once per request. The message routes, the busiest,
  // come first: none of the routers after them serves any of their paths.
  api.use(ctx.sessions.middleware);
  api.use('/groups/:id/messages', messagesRoutes(ctx));
  api.use('/devices/links', linksRoutes(ctx));
  api.use('/devices', devicesRoutes(ctx));
  api.use('/key-packages', keyPackagesRoutes(ctx));
  api.use('/groups', invitesRoutes(ctx));
  api.use('/groups/:id/commits', commitsRoutes(ctx));
  api.use('/groups/:id/receipts', receiptsRoutes(ctx));
  api.use('/groups/:id/place', placesRoutes(ctx));
  api.use('/groups', groupsRoutes(ctx));
  api.use('/receipts', receiptSettingsRoutes(ctx));
  api.use('/users', usersRoutes(ctx));
  api.use('/avatars', avatarRoutes(ctx));
  api.use('/attachments', attachmentsRoutes(ctx));
  api.use('/archive', archiveRoutes(ctx));
  api.use('/push', pushRoutes(ctx));
  api.use('/feedback', feedbackRoutes(ctx));
  api.use(unknownRoute);
  app.use('/api', api);
}

// Starts listening on 127.0.0.1 and resolves to { port, close }.
async function startBackend({
  dataDir, port = 0, publicUrl = null, testHooks = false, accessTtlMs = DEFAULT_ACCESS_TTL_MS,
  archiveLimitBytes = DEFAULT_ARCHIVE_LIMIT_BYTES, attachmentLimitBytes = DEFAULT_ATTACHMENT_LIMIT_BYTES,
}) {
  privateFolder(dataDir);
  tightenTree(dataDir);
  const app = express();
  app.disable('x-powered-by');
  app.set('etag', false);
  const ctx = {
    config: { dataDir, testHooks, accessTtlMs, publicUrl, archiveLimitBytes, attachmentLimitBytes },
    db: openDatabase(dataDir),
    pepper: loadPepper(dataDir),
    limiter: new RateLimiter(),
    mail: createMail(dataDir),
  };
  const httpServer = http.createServer(withDirectRoutes(ctx, app));
  ctx.checkpoints = startCheckpoints(ctx.db);
  ctx.sessions = createSessions(ctx);
  ctx.accounts = createAccounts(ctx);
  ctx.archive = createArchiveData(ctx.db);
  ctx.realtime = createRealtime(ctx, httpServer);
  ctx.groups = createGroupsStore(ctx);
  ctx.urls = createSignedUrls(ctx);
  ctx.postMessage = messagePoster(ctx);
  mountApi(ctx, app);
  app.use('/maps', mapsRoutes(ctx));
  app.use(unknownRoute);
  app.use(errorHandler);

  await new Promise((resolve, reject) => {
    httpServer.once('error', reject);
    httpServer.listen(port, '127.0.0.1', resolve);
  });
  const chosen = httpServer.address().port;
  if (!ctx.config.publicUrl) ctx.config.publicUrl = `http://127.0.0.1:${chosen}`;

  let closing = null;
  function close() {
    closing ??= (async () => {
      await ctx.realtime.close();
      httpServer.closeAllConnections();
      await new Promise((resolve) => httpServer.close(() => resolve()));
      await ctx.checkpoints.stop();
      ctx.db.close();
    })();
    return closing;
  }
  return { port: chosen, ctx, close };
}

module.exports = { startBackend };
