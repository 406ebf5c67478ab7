-- The coupon figures are read from the copies' movements: each movement
-- names its template, and the money a copy took off travels with its 'use'
-- (and goes back, negative, with the 'refund' that gives the copy back).
ALTER TABLE coupon_movements ADD COLUMN coupon_id INTEGER REFERENCES coupon_templates(id);
ALTER TABLE coupon_movements ADD COLUMN discount INTEGER NOT NULL DEFAULT 0;
UPDATE coupon_movements SET coupon_id =
  (SELECT mc.coupon_id FROM member_coupons mc WHERE mc.id = coupon_movements.member_coupon_id);
-- Of a copy used, given back and used again only the use that still holds
-- it carries the money, so uses less give-backs stay what the copies say.
UPDATE coupon_movements SET discount =
  (SELECT mc.discount_amount FROM member_coupons mc WHERE mc.id = coupon_movements.member_coupon_id)
WHERE kind = 'use' AND EXISTS (SELECT 1 FROM member_coupons mc WHERE mc.id = coupon_movements.member_coupon_id
  AND mc.status = 1 AND mc.order_id = coupon_movements.order_id);
CREATE INDEX coupon_movements_store_day ON coupon_movements(store_id, kind, created_at, discount);
CREATE INDEX coupon_movements_template_day ON coupon_movements(coupon_id, kind, created_at, discount);
-- The expiry sweep finds the unused copies whose end has passed.
CREATE INDEX member_coupons_running_out ON member_coupons(store_id, status, expire_at);
