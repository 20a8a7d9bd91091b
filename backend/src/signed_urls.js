'use strict';
// Absolute, expiring URLs for blob transfers: an HMAC under the server's pepper stands in for the
// bearer, since these requests go out on the client without one.
const { hmacHex, equalText } = require('./crypto');
const { HttpError } = require('./http');

const URL_TTL_MS = 3600 * 1000;

function createSignedUrls(ctx) {
  const signature = (purpose, subject, exp) => hmacHex(ctx.pepper, `url|${purpose}|${subject}|${exp}`);
  return {
    make(path, purpose, subject, query = {}) {
      const exp = String(Date.now() + URL_TTL_MS);
      const params = new URLSearchParams({ ...query, exp, sig: signature(purpose, subject, exp) });
      return `${ctx.config.publicUrl}/api${path}?${params}`;
    },
    check(req, purpose, subject) {
      const { exp, sig } = req.query;
      const fresh = typeof exp === 'string' && /^\d{1,15}$/.test(exp) && Number(exp) > Date.now();
      if (!fresh || typeof sig !== 'string' || !equalText(sig, signature(purpose, subject, exp))) {
        throw new HttpError(403, 'bad_signature', 'link expired or not valid');
      }
    },
  };
}

module.exports = { createSignedUrls };
