-- Selling at the counter: payment types, coupons, points rules and orders.
-- Money in fen, times in Unix milliseconds.

-- The same list serves every store. Id 3 pays from the member's stored
-- balance; the others only record how the rest was received.
CREATE TABLE payment_types (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  sort INTEGER NOT NULL
);
INSERT INTO payment_types (id, name, sort) VALUES (1, '现金', 1), (2, '微信支付', 2), (3, '余额支付', 3), (4, '银行卡', 4);

-- Items a grade discounts when it is limited to linked items.
CREATE TABLE member_grade_items (
  grade_id INTEGER NOT NULL REFERENCES member_grade(id),
  product_id INTEGER NOT NULL REFERENCES products(id),
  PRIMARY KEY (grade_id, product_id)
);

CREATE TABLE coupon_templates (
  id INTEGER PRIMARY KEY,
  store_id INTEGER NOT NULL REFERENCES stores(id),
  name TEXT NOT NULL,
  -- 1 discount coupon (value: percent payable, 78 = 7.8折), 2 deduction
  -- coupon (value: fen taken off)
  type INTEGER NOT NULL,
  value INTEGER NOT NULL,
  min_amount INTEGER NOT NULL DEFAULT 0,
  max_discount INTEGER NOT NULL DEFAULT 0,
  -- 1 all items, 2 the items in coupon_template_items
  scope_type INTEGER NOT NULL DEFAULT 1,
  -- 1 valid_days from receipt, 2 between start_at and end_at
  valid_type INTEGER NOT NULL DEFAULT 1,
  valid_days INTEGER NOT NULL DEFAULT 7,
  start_at INTEGER,
  end_at INTEGER,
  per_limit INTEGER NOT NULL DEFAULT 1,
  total_count INTEGER NOT NULL DEFAULT 0,
  issued_count INTEGER NOT NULL DEFAULT 0,
  status INTEGER NOT NULL DEFAULT 1,
  remark TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  deleted_at INTEGER
);
CREATE INDEX coupon_templates_store ON coupon_templates(store_id, id);

CREATE TABLE coupon_template_items (
  coupon_id INTEGER NOT NULL REFERENCES coupon_templates(id),
  product_id INTEGER NOT NULL REFERENCES products(id),
  PRIMARY KEY (coupon_id, product_id)
);

-- One copy of a template held by a member. The validity window is fixed when
-- the copy is received, so later template edits never change it.
CREATE TABLE member_coupons (
  id INTEGER PRIMARY KEY,
  store_id INTEGER NOT NULL REFERENCES stores(id),
  coupon_id INTEGER NOT NULL REFERENCES coupon_templates(id),
  member_id INTEGER NOT NULL REFERENCES members(id),
  -- 0 not used, 1 used, 2 expired
  status INTEGER NOT NULL DEFAULT 0,
  -- 2 sent from the back office, else received by the member
  source INTEGER NOT NULL DEFAULT 2,
  received_at INTEGER NOT NULL,
  valid_from INTEGER,
  expire_at INTEGER,
  used_at INTEGER,
  order_id INTEGER,
  discount_amount INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX member_coupons_member ON member_coupons(member_id, store_id, status);
CREATE INDEX member_coupons_coupon ON member_coupons(coupon_id, status);

CREATE TABLE points_settings (
  store_id INTEGER PRIMARY KEY REFERENCES stores(id),
  is_enable INTEGER NOT NULL DEFAULT 0,
  apply_card INTEGER NOT NULL DEFAULT 1,
  consume INTEGER NOT NULL DEFAULT 1,
  deduct_card INTEGER NOT NULL DEFAULT 1,
  wemall INTEGER NOT NULL DEFAULT 1,
  cash_enable INTEGER NOT NULL DEFAULT 0,
  cash_rate INTEGER NOT NULL DEFAULT 100
);

-- Every change of a member's points, with the store and order behind it.
CREATE TABLE member_integral_logs (
  id INTEGER PRIMARY KEY,
  member_id INTEGER NOT NULL REFERENCES members(id),
  store_id INTEGER NOT NULL REFERENCES stores(id),
  user_id INTEGER REFERENCES users(id),
  order_id INTEGER,
  -- 'deduct' spent as cash at checkout, 'consume' earned on a payment
  kind TEXT NOT NULL,
  amount INTEGER NOT NULL,
  integral_after INTEGER NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX member_integral_logs_member ON member_integral_logs(member_id, id);

-- Orders keep what the receipt and the order list show as it was at the
-- sale: the customer's name, the operator's name and the payment's name are
-- copied, not joined.
CREATE TABLE orders (
  id INTEGER PRIMARY KEY,
  store_id INTEGER NOT NULL REFERENCES stores(id),
  order_number TEXT NOT NULL DEFAULT '',
  -- 1 product and service sale ("项目消费"); 7 points exchange
  type INTEGER NOT NULL,
  member_id INTEGER REFERENCES members(id),
  member_name TEXT NOT NULL DEFAULT '',
  member_mobile TEXT NOT NULL DEFAULT '',
  member_avatar TEXT NOT NULL DEFAULT '',
  operator_id INTEGER REFERENCES users(id),
  operator_name TEXT NOT NULL DEFAULT '',
  remark TEXT NOT NULL DEFAULT '',
  -- JSON array of photo addresses
  images TEXT NOT NULL DEFAULT '[]',
  total_original_price INTEGER NOT NULL,
  deduct_amount INTEGER NOT NULL DEFAULT 0,
  grade_discount_price INTEGER NOT NULL DEFAULT 0,
  change_give INTEGER NOT NULL DEFAULT 0,
  card_deduct INTEGER NOT NULL DEFAULT 0,
  integral_deduct INTEGER NOT NULL DEFAULT 0,
  use_integral INTEGER NOT NULL DEFAULT 0,
  balance INTEGER NOT NULL DEFAULT 0,
  coupon_id INTEGER NOT NULL DEFAULT 0,
  coupon_name TEXT NOT NULL DEFAULT '',
  coupon_discount INTEGER NOT NULL DEFAULT 0,
  pay_amount INTEGER NOT NULL,
  payment_id INTEGER,
  payment_name TEXT NOT NULL DEFAULT '',
  refund INTEGER NOT NULL DEFAULT 0,
  refund_at INTEGER,
  created_at INTEGER NOT NULL,
  deleted_at INTEGER
);
CREATE INDEX orders_store ON orders(store_id, id);
CREATE INDEX orders_store_created ON orders(store_id, created_at);
CREATE INDEX orders_member ON orders(member_id, id);
CREATE INDEX orders_store_number ON orders(store_id, order_number);

CREATE TABLE order_products (
  id INTEGER PRIMARY KEY,
  order_id INTEGER NOT NULL REFERENCES orders(id),
  product_id INTEGER NOT NULL REFERENCES products(id),
  -- the product's kind at the sale: 1 goods, 2 service item
  type INTEGER NOT NULL,
  product_name TEXT NOT NULL,
  -- unit price charged before the grade discount, and the list price
  price INTEGER NOT NULL,
  original_price INTEGER NOT NULL,
  number INTEGER NOT NULL,
  -- what the line came to after member price and grade discount
  total_price INTEGER NOT NULL,
  deduct_amount INTEGER NOT NULL DEFAULT 0,
  grade_discount INTEGER NOT NULL DEFAULT 0,
  is_custom_price INTEGER NOT NULL DEFAULT 0,
  sort INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX order_products_order ON order_products(order_id, sort);
