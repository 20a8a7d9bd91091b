'use strict';
// The data folder holds every account's key hashes, the lookup pepper and live reset codes: the
// folder and everything in it are the service user's alone (folders 0700, files 0600). Modes are
// given on creation and set again after it, so neither the umask nor a folder left by an older
// run loosens them.
const fs = require('node:fs');
const path = require('node:path');

const FOLDER_MODE = 0o700;
const FILE_MODE = 0o600;

function privateFolder(folder) {
  fs.mkdirSync(folder, { recursive: true, mode: FOLDER_MODE });
  fs.chmodSync(folder, FOLDER_MODE);
}

// Tightens what an earlier run left under the folder. Links are not followed: they may point
// outside the folder.
function tightenTree(folder) {
  fs.chmodSync(folder, FOLDER_MODE);
  for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
    const item = path.join(folder, entry.name);
    if (entry.isDirectory()) tightenTree(item);
    else if (entry.isFile()) fs.chmodSync(item, FILE_MODE);
  }
}

// Creates the file empty when missing, for a library that would create it with its own mode.
function privateFile(file) {
  fs.closeSync(fs.openSync(file, 'a', FILE_MODE));
  fs.chmodSync(file, FILE_MODE);
}

function writePrivateFile(file, data) {
  fs.writeFileSync(file, data, { mode: FILE_MODE });
  fs.chmodSync(file, FILE_MODE);
}

module.exports = { FILE_MODE, privateFolder, tightenTree, privateFile, writePrivateFile };
