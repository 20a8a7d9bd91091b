'use strict';
// Fixed-window counters kept in memory: enough for one local process.
const { HttpError } = require('./http');

class RateLimiter {
  constructor() {
    this.windows = new Map();
  }

  // Counts one hit for key; throws 429 once more than `limit` hits fall in the window.
  hit(key, limit, windowMs) {
    const now = Date.now();
    let entry = this.windows.get(key);
    if (!entry || entry.resetAt <= now) {
      entry = { count: 0, resetAt: now + windowMs };
      this.windows.set(key, entry);
    }
    entry.count += 1;
    if (entry.count > limit) {
      throw new HttpError(429, 'rate_limited', 'too many requests', {
        retryAfter: Math.max(1, Math.ceil((entry.resetAt - now) / 1000)),
      });
    }
    if (this.windows.size > 100000) this.sweep(now);
  }

  // Fails without counting when the key is already over its limit.
  check(key, limit) {
    const entry = this.windows.get(key);
    if (entry && entry.resetAt > Date.now() && entry.count >= limit) {
      throw new HttpError(429, 'rate_limited', 'too many attempts', {
        retryAfter: Math.max(1, Math.ceil((entry.resetAt - Date.now()) / 1000)),
      });
    }
  }

  clear(key) {
    this.windows.delete(key);
  }

  sweep(now) {
    for (const [key, entry] of this.windows) if (entry.resetAt <= now) this.windows.delete(key);
  }
}

module.exports = { RateLimiter };
