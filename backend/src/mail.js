'use strict';
// No mail leaves this machine: every letter is one JSON line of <data>/mail.log.
const fs = require('node:fs');
const path = require('node:path');
const { FILE_MODE } = require('./private_files');

function createMail(dataDir) {
  const file = path.join(dataDir, 'mail.log');
  return {
    file,
    send(to, kind, code) {
      fs.appendFileSync(file, `${JSON.stringify({ at: new Date().toISOString(), to, kind, code })}\n`, { mode: FILE_MODE });
    },
    lastCode(to, kind) {
      if (!fs.existsSync(file)) return null;
      const lines = fs.readFileSync(file, 'utf8').trim().split('\n').reverse();
      for (const line of lines) {
        if (!line) continue;
        const entry = JSON.parse(line);
        if (entry.to === to && entry.kind === kind) return entry.code;
      }
      return null;
    },
  };
}

module.exports = { createMail };
