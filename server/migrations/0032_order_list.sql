-- The order list counts and pages a store's live orders, newest first and
-- within a day range, from this index alone instead of reading every row.
CREATE INDEX orders_live_created ON orders(store_id, created_at) WHERE deleted_at IS NULL;
