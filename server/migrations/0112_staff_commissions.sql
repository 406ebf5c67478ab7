-- The commission ledger: one movement per credited employee and order line,
-- `sale` when booked, `refund` (the same figures negated) when the order is
-- refunded. An employee's earnings are the sum of their movements.
CREATE TABLE staff_commissions (
  id INTEGER PRIMARY KEY,
  store_id INTEGER NOT NULL REFERENCES stores(id),
  staff_id INTEGER NOT NULL REFERENCES users(id),
  staff_name TEXT NOT NULL,
  order_id INTEGER NOT NULL REFERENCES orders(id),
  order_line_id INTEGER,
  kind TEXT NOT NULL,
  performance INTEGER NOT NULL,
  commission INTEGER NOT NULL,
  appoint_commission INTEGER NOT NULL DEFAULT 0,
  is_manual INTEGER NOT NULL DEFAULT 0,
  is_appoint INTEGER NOT NULL DEFAULT 0,
  operator_id INTEGER REFERENCES users(id),
  created_at INTEGER NOT NULL
);
CREATE INDEX staff_commissions_order ON staff_commissions(order_id);
CREATE INDEX staff_commissions_staff ON staff_commissions(store_id, staff_id, created_at);
