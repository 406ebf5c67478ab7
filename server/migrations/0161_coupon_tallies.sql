-- What the copies of each template moved in all, per movement kind: the
-- coupon figures' totals without reading every movement. The coupon ledger
-- adds to it with each movement, in the same transaction.
CREATE TABLE coupon_tallies (
  store_id INTEGER NOT NULL REFERENCES stores(id),
  coupon_id INTEGER NOT NULL REFERENCES coupon_templates(id),
  kind TEXT NOT NULL,
  copies INTEGER NOT NULL,
  discount INTEGER NOT NULL,
  PRIMARY KEY (store_id, coupon_id, kind)
);
INSERT INTO coupon_tallies (store_id, coupon_id, kind, copies, discount)
SELECT store_id, coupon_id, kind, COUNT(*), SUM(discount) FROM coupon_movements
WHERE coupon_id IS NOT NULL GROUP BY store_id, coupon_id, kind;
