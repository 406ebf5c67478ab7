-- Who asked for a captcha, so unanswered pictures can be bounded per client
-- address (one row each would otherwise let anyone fill the table).
ALTER TABLE captchas ADD COLUMN client TEXT NOT NULL DEFAULT '';
CREATE INDEX captchas_client ON captchas(client, expires_at);
