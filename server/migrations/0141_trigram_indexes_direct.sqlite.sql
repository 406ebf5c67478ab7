-- Nothing to change on SQLite: its FTS5 trigram tables take each change at
-- once already. The PostgreSQL form stops its GIN indexes gathering pending
-- entries.
SELECT 1;
