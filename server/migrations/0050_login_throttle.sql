-- Failed sign-ins, per account (the mobile typed) and per client address,
-- kept in the database so every instance of the service counts the same
-- guesses. Rows older than the counting window are removed as new ones come.
CREATE TABLE login_failures (
  id INTEGER PRIMARY KEY,
  scope TEXT NOT NULL,
  subject TEXT NOT NULL,
  failed_at INTEGER NOT NULL
);
CREATE INDEX login_failures_subject ON login_failures(scope, subject, failed_at);
CREATE INDEX login_failures_time ON login_failures(failed_at);
