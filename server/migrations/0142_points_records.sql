-- Points changed by hand carry their reason; a revoked record is linked to
-- the movement that reversed it, so both leave the member's records and a
-- record is revoked at most once.

ALTER TABLE member_integral_logs ADD COLUMN remark TEXT NOT NULL DEFAULT '';

CREATE TABLE member_points_revocations (
  record_id INTEGER PRIMARY KEY REFERENCES member_integral_logs(id),
  member_id INTEGER NOT NULL REFERENCES members(id),
  revoke_log_id INTEGER REFERENCES member_integral_logs(id),
  user_id INTEGER REFERENCES users(id),
  created_at INTEGER NOT NULL
);
CREATE INDEX member_points_revocations_member ON member_points_revocations(member_id);
