-- Ledgers with one owner each. Every movement row has the same shape: the
-- store, the operator, the order or voucher it belongs to, its kind, the
-- signed amount and the value after it, and the time. A ledger's value is
-- always the sum of its movements.

ALTER TABLE member_balance_logs ADD COLUMN order_id INTEGER;
ALTER TABLE member_balance_logs ADD COLUMN voucher_id INTEGER;
ALTER TABLE member_integral_logs ADD COLUMN voucher_id INTEGER;
CREATE INDEX member_balance_logs_order ON member_balance_logs(order_id) WHERE order_id IS NOT NULL;
CREATE INDEX member_integral_logs_order ON member_integral_logs(order_id) WHERE order_id IS NOT NULL;

-- A member's purchase totals: the amount counts fen spent, times counts
-- purchases (+1 a sale, -1 its refund).
CREATE TABLE member_consume_logs (
  id INTEGER PRIMARY KEY,
  member_id INTEGER NOT NULL REFERENCES members(id),
  store_id INTEGER NOT NULL REFERENCES stores(id),
  user_id INTEGER REFERENCES users(id),
  order_id INTEGER,
  voucher_id INTEGER,
  kind TEXT NOT NULL,
  amount INTEGER NOT NULL,
  amount_after INTEGER NOT NULL,
  times INTEGER NOT NULL,
  times_after INTEGER NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX member_consume_logs_member ON member_consume_logs(member_id, id);

-- A product's stock: 'initial' on creation, 'edit' from the product form,
-- 'sale' and 'refund' from orders.
CREATE TABLE stock_movements (
  id INTEGER PRIMARY KEY,
  product_id INTEGER NOT NULL REFERENCES products(id),
  store_id INTEGER NOT NULL REFERENCES stores(id),
  user_id INTEGER REFERENCES users(id),
  order_id INTEGER,
  voucher_id INTEGER,
  kind TEXT NOT NULL,
  amount INTEGER NOT NULL,
  stock_after INTEGER NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX stock_movements_product ON stock_movements(product_id, id);

-- A member coupon's state as a count of usable copies (1 or 0): 'issue' +1,
-- 'use' -1, 'refund' +1.
CREATE TABLE coupon_movements (
  id INTEGER PRIMARY KEY,
  member_coupon_id INTEGER NOT NULL REFERENCES member_coupons(id),
  member_id INTEGER NOT NULL REFERENCES members(id),
  store_id INTEGER NOT NULL REFERENCES stores(id),
  user_id INTEGER REFERENCES users(id),
  order_id INTEGER,
  voucher_id INTEGER,
  kind TEXT NOT NULL,
  amount INTEGER NOT NULL,
  usable_after INTEGER NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX coupon_movements_coupon ON coupon_movements(member_coupon_id, id);

-- Values written before the ledgers kept movements get one 'opening' row
-- each, so the sum of movements equals the value from here on.
INSERT INTO member_balance_logs (member_id, store_id, kind, amount, balance_after, remark, created_at)
SELECT m.id, m.store_id, 'opening',
       m.balance - COALESCE((SELECT SUM(l.amount) FROM member_balance_logs l WHERE l.member_id = m.id), 0),
       m.balance, '', m.updated_at
FROM members m
WHERE m.balance <> COALESCE((SELECT SUM(l.amount) FROM member_balance_logs l WHERE l.member_id = m.id), 0);

INSERT INTO member_integral_logs (member_id, store_id, kind, amount, integral_after, created_at)
SELECT m.id, m.store_id, 'opening',
       m.integral - COALESCE((SELECT SUM(l.amount) FROM member_integral_logs l WHERE l.member_id = m.id), 0),
       m.integral, m.updated_at
FROM members m
WHERE m.integral <> COALESCE((SELECT SUM(l.amount) FROM member_integral_logs l WHERE l.member_id = m.id), 0);

INSERT INTO member_consume_logs (member_id, store_id, kind, amount, amount_after, times, times_after, created_at)
SELECT id, store_id, 'opening', total_consume_amount, total_consume_amount, total_consume_times,
       total_consume_times, updated_at
FROM members WHERE total_consume_amount <> 0 OR total_consume_times <> 0;

INSERT INTO stock_movements (product_id, store_id, kind, amount, stock_after, created_at)
SELECT id, store_id, 'opening', stock, stock, updated_at FROM products WHERE stock <> 0;

INSERT INTO coupon_movements (member_coupon_id, member_id, store_id, kind, amount, usable_after, created_at)
SELECT id, member_id, store_id, 'opening', CASE WHEN status = 0 THEN 1 ELSE 0 END,
       CASE WHEN status = 0 THEN 1 ELSE 0 END, received_at
FROM member_coupons;
