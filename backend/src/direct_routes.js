'use strict';
// Message posts served straight from the HTTP server. Express's set-up of each request costs more
// than the post itself, and posts are what a busy group sends most. A plain post (JSON body with a
// length, no encoding, no query) skips it; every other request, and every request while a test
// fault is waiting, goes through Express to the same code.
const { HttpError, failureReply, requireUtf8 } = require('./http');

const MESSAGE_POST = /^\/api\/groups\/([0-9a-f]{32})\/messages$/;
const JSON_TYPE = /^application\/json\s*(?:;\s*charset="?utf-8"?\s*)?$/i;
const BODY_LIMIT = 1024 * 1024;
const FIRST_CHARACTER = /^[\x20\x09\x0a\x0d]*(.?)/;

function isPlain(req) {
  const { headers } = req;
  const length = Number(headers['content-length']);
  return JSON_TYPE.test(headers['content-type'] || '') && !headers['content-encoding'] && !headers['transfer-encoding']
    && Number.isSafeInteger(length) && length <= BODY_LIMIT;
}

// The body as Express's JSON reader takes it: UTF-8 only, empty is {}, and only an object or array
// is JSON.
function parseBody(bytes) {
  requireUtf8(bytes);
  const text = bytes.toString('utf8');
  if (text.length === 0) return {};
  const first = FIRST_CHARACTER.exec(text)[1];
  if (first !== '{' && first !== '[') throw new HttpError(400, 'bad_request', 'malformed JSON');
  try {
    return JSON.parse(text);
  } catch {
    throw new HttpError(400, 'bad_request', 'malformed JSON');
  }
}

function reply(res, status, payload, headers = {}) {
  const text = JSON.stringify(payload);
  res.writeHead(status, { ...headers, 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': Buffer.byteLength(text) });
  res.end(text);
}

// The request handler of the HTTP server: direct routes first, Express for the rest.
function withDirectRoutes(ctx, app) {
  return (req, res) => {
    const match = req.method === 'POST' ? MESSAGE_POST.exec(req.url) : null;
    if (!match || !isPlain(req) || (ctx.faults && ctx.faults.faults.length > 0)) {
      app(req, res);
      return;
    }
    const chunks = [];
    req.on('data', (chunk) => chunks.push(chunk));
    req.once('error', () => res.destroy());
    req.once('end', () => {
      try {
        const input = parseBody(Buffer.concat(chunks));
        const auth = ctx.sessions.authenticate(req.headers.authorization);
        reply(res, 201, ctx.postMessage({ params: { id: match[1] }, auth, body: input }));
      } catch (err) {
        const failure = failureReply(err, `${req.method} ${req.url}`);
        reply(res, failure.status, failure.body, failure.headers);
      }
    });
  };
}

module.exports = { withDirectRoutes };
