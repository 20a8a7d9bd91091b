'use strict';
// What is sealed under keys derived from the password: the key envelope, the archive entries and
// the layout. A reset, or a password change without a re-sealed envelope, makes them unreadable.
function createArchiveData(db) {
  const forget = db.transaction((accountId) => {
    db.prepare('DELETE FROM archive_entries WHERE account_id = ?').run(accountId);
    db.prepare(`UPDATE accounts SET envelope = NULL, identity_public_key = NULL, layout_blob = NULL,
      layout_version = layout_version + 1 WHERE id = ?`).run(accountId);
  });
  return { forgetSealedData: (accountId) => forget(accountId) };
}

module.exports = { createArchiveData };
