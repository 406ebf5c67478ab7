-- The store-wide coupon switch ("优惠券功能"). A store without a row has
-- coupons on.
CREATE TABLE coupon_settings (
  store_id INTEGER PRIMARY KEY REFERENCES stores(id),
  enabled INTEGER NOT NULL DEFAULT 1
);
