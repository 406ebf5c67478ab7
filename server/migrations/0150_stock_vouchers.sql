-- Stock vouchers: every change of a product's stock belongs to one inbound
-- or outbound document, made by hand (purchase, overflow, damage, ...) or
-- by the booking that moved the stock (a sale, its refund, a new product,
-- an edit of the product form's stock). The stock movements are the
-- voucher's lines; each line keeps the unit price it was valued at.
CREATE TABLE stock_vouchers (
  id INTEGER PRIMARY KEY,
  store_id INTEGER NOT NULL REFERENCES stores(id),
  -- 'in' or 'out'
  direction TEXT NOT NULL,
  sub_type TEXT NOT NULL,
  order_no TEXT NOT NULL DEFAULT '',
  -- the order whose booking made the voucher, if any
  order_id INTEGER,
  user_id INTEGER REFERENCES users(id),
  operator_name TEXT NOT NULL DEFAULT '',
  remark TEXT NOT NULL DEFAULT '',
  -- the business time the voucher names, and when it was recorded
  date_at INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  -- set only for the vouchers this migration made for earlier movements
  source_movement_id INTEGER
);
CREATE INDEX stock_vouchers_store ON stock_vouchers(store_id, direction, id);
CREATE INDEX stock_vouchers_number ON stock_vouchers(store_id, order_no);
CREATE INDEX stock_vouchers_order ON stock_vouchers(order_id, direction);

ALTER TABLE stock_movements ADD COLUMN price INTEGER NOT NULL DEFAULT 0;
CREATE INDEX stock_movements_store ON stock_movements(store_id, id);

-- Movements booked before vouchers existed get one voucher each.
INSERT INTO stock_vouchers (store_id, direction, sub_type, order_id, user_id, operator_name, date_at, created_at,
                            source_movement_id)
SELECT m.store_id,
       CASE WHEN m.amount > 0 THEN 'in' ELSE 'out' END,
       CASE
         WHEN m.kind = 'sale' THEN 'consume_store'
         WHEN m.kind = 'refund' THEN 'return'
         WHEN m.kind = 'edit' AND m.amount > 0 THEN 'overflow'
         WHEN m.kind = 'edit' THEN 'damage'
         WHEN m.kind = 'initial' THEN 'init'
         WHEN m.kind = 'point_exchange' THEN 'point_exchange'
         WHEN m.amount > 0 THEN 'other_in'
         ELSE 'other_out'
       END,
       m.order_id, m.user_id, COALESCE(u.name, ''), m.created_at, m.created_at, m.id
FROM stock_movements m LEFT JOIN users u ON u.id = m.user_id
WHERE m.voucher_id IS NULL;

UPDATE stock_movements
SET voucher_id = (SELECT v.id FROM stock_vouchers v WHERE v.source_movement_id = stock_movements.id)
WHERE voucher_id IS NULL;

UPDATE stock_vouchers
SET order_no = COALESCE(NULLIF((SELECT o.order_number FROM orders o WHERE o.id = stock_vouchers.order_id), ''),
                        CASE WHEN direction = 'in' THEN 'RK' ELSE 'CK' END || CAST(id AS TEXT))
WHERE source_movement_id IS NOT NULL;
