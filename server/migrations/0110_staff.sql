-- Positions of a store, and each employee's position. Employees are the
-- store's users (role 'staff'); commission rules are kept per position.
CREATE TABLE jobs (
  id INTEGER PRIMARY KEY,
  store_id INTEGER NOT NULL REFERENCES stores(id),
  name TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  deleted_at INTEGER
);
CREATE INDEX jobs_store ON jobs(store_id);

ALTER TABLE users ADD COLUMN job_id INTEGER REFERENCES jobs(id);
