-- A template's copies newest first, and the days of the coupon figures
-- (copies received, used and run out per day) without reading every copy.
CREATE INDEX member_coupons_coupon_newest ON member_coupons(coupon_id, id);
CREATE INDEX member_coupons_received ON member_coupons(store_id, received_at);
CREATE INDEX member_coupons_used ON member_coupons(store_id, used_at, status, discount_amount);
CREATE INDEX member_coupons_expire ON member_coupons(store_id, expire_at, status);
