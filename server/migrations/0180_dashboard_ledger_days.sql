-- The dashboard reads a store's stored-value spending of the last days from
-- the balance ledger; without this it would scan every store's movements.
CREATE INDEX member_balance_logs_store_created ON member_balance_logs(store_id, created_at);
