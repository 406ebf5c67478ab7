-- Service notes staff write on a member: what was done or agreed, with
-- pictures. Kept per member of the brand; the store that wrote it is kept
-- for the record.

CREATE TABLE member_notes (
  id INTEGER PRIMARY KEY,
  brand_id INTEGER NOT NULL REFERENCES brands(id),
  store_id INTEGER NOT NULL REFERENCES stores(id),
  member_id INTEGER NOT NULL REFERENCES members(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  contents TEXT NOT NULL,
  -- JSON list of picture addresses
  images TEXT NOT NULL DEFAULT '[]',
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER
);
CREATE INDEX member_notes_member ON member_notes(member_id, created_at) WHERE deleted_at IS NULL;
