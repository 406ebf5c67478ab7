-- The store's home: its own information and time zone, announcements,
-- notifications, SMS balance and packages, payments, and appointments.
-- Money in fen, times in Unix milliseconds.

-- Days, weekdays and display texts follow the store's clock, not the
-- service host's. Minutes east of UTC; 480 is China Standard Time, which
-- has no daylight saving.
ALTER TABLE stores ADD COLUMN utc_offset_minutes INTEGER NOT NULL DEFAULT 480;
ALTER TABLE stores ADD COLUMN official_account_qrcode TEXT NOT NULL DEFAULT '';
-- JSON array of picture addresses
ALTER TABLE stores ADD COLUMN images TEXT NOT NULL DEFAULT '[]';
ALTER TABLE stores ADD COLUMN introduction TEXT NOT NULL DEFAULT '';

-- A store's announcements; rows without a store are ours, shown to every
-- store.
CREATE TABLE announcements (
  id INTEGER PRIMARY KEY,
  store_id INTEGER REFERENCES stores(id),
  title TEXT NOT NULL,
  content TEXT NOT NULL DEFAULT '',
  sort INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE INDEX announcements_store ON announcements(store_id, sort, id);
INSERT INTO announcements (id, store_id, title, content, sort, created_at) VALUES
  (1, NULL, '欢迎使用 Tolvane', '首页的数据概况展示近七天的实收金额、扣卡金额、成交订单和扣次次数。
常用功能可直接进入收银、办卡和预约。', 0, 0);

-- The dashboard counts a store's new members per day.
CREATE INDEX members_store_created ON members(store_id, created_at);

CREATE TABLE notifications (
  id INTEGER PRIMARY KEY,
  store_id INTEGER NOT NULL REFERENCES stores(id),
  title TEXT NOT NULL,
  content TEXT NOT NULL DEFAULT '',
  type_name TEXT NOT NULL DEFAULT '',
  link TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  read_at INTEGER
);
CREATE INDEX notifications_store ON notifications(store_id, id);
-- Every open window asks for the unread count every 10 seconds: it is
-- counted from this index of unread rows only.
CREATE INDEX notifications_unread ON notifications(store_id, id) WHERE read_at IS NULL;

CREATE TABLE sms_settings (
  store_id INTEGER PRIMARY KEY REFERENCES stores(id),
  consume_switch INTEGER NOT NULL DEFAULT 0,
  -- messages left; moved only together with a sms_balance_movements row
  balance INTEGER NOT NULL DEFAULT 0
);

-- Every change of a store's SMS balance.
CREATE TABLE sms_balance_movements (
  id INTEGER PRIMARY KEY,
  store_id INTEGER NOT NULL REFERENCES stores(id),
  -- 'purchase' a paid package, 'send' a message sent, 'grant' given by us
  kind TEXT NOT NULL,
  amount INTEGER NOT NULL,
  balance_after INTEGER NOT NULL,
  ref_id INTEGER,
  created_at INTEGER NOT NULL
);
CREATE INDEX sms_balance_movements_store ON sms_balance_movements(store_id, id);

-- Messages a store sent to its members (the store's send record).
CREATE TABLE sms_records (
  id INTEGER PRIMARY KEY,
  store_id INTEGER NOT NULL REFERENCES stores(id),
  type_name TEXT NOT NULL,
  mobile TEXT NOT NULL,
  signature TEXT NOT NULL DEFAULT '',
  content TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX sms_records_store ON sms_records(store_id, id);

CREATE TABLE sms_packages (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  number INTEGER NOT NULL,
  price INTEGER NOT NULL,
  sort INTEGER NOT NULL DEFAULT 0
);
INSERT INTO sms_packages (id, name, number, price, sort) VALUES
  (1, '体验套餐', 500, 3500, 1),
  (2, '基础套餐', 2000, 13000, 2),
  (3, '标准套餐', 5000, 30000, 3),
  (4, '超值套餐', 10000, 55000, 4);

-- What the default payment provider keeps: one row per payment asked for.
-- `purpose` names what a settled payment delivers ('sms' a package).
CREATE TABLE payment_orders (
  id INTEGER PRIMARY KEY,
  store_id INTEGER NOT NULL REFERENCES stores(id),
  out_trade_no TEXT NOT NULL UNIQUE,
  subject TEXT NOT NULL,
  amount INTEGER NOT NULL,
  channel TEXT NOT NULL,
  purpose TEXT NOT NULL,
  purpose_ref INTEGER NOT NULL,
  -- 0 waiting for payment, 1 paid
  status INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  paid_at INTEGER
);
CREATE INDEX payment_orders_store ON payment_orders(store_id, id);

-- A bought package as it was when ordered.
CREATE TABLE sms_orders (
  id INTEGER PRIMARY KEY,
  store_id INTEGER NOT NULL REFERENCES stores(id),
  package_id INTEGER NOT NULL REFERENCES sms_packages(id),
  number INTEGER NOT NULL,
  price INTEGER NOT NULL,
  user_id INTEGER REFERENCES users(id),
  created_at INTEGER NOT NULL
);

CREATE TABLE appointment_settings (
  store_id INTEGER PRIMARY KEY REFERENCES stores(id),
  -- 1 enabled, 2 disabled
  status INTEGER NOT NULL DEFAULT 1,
  earliest TEXT NOT NULL DEFAULT '09:00',
  latest TEXT NOT NULL DEFAULT '18:00',
  interval_minutes INTEGER NOT NULL DEFAULT 60,
  -- JSON array of {value, allow}
  slots TEXT NOT NULL DEFAULT '[]',
  max_number INTEGER NOT NULL DEFAULT 1,
  before_time INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE appointments (
  id INTEGER PRIMARY KEY,
  store_id INTEGER NOT NULL REFERENCES stores(id),
  no TEXT NOT NULL,
  member_id INTEGER REFERENCES members(id),
  name TEXT NOT NULL,
  mobile TEXT NOT NULL,
  product_id INTEGER REFERENCES products(id),
  product_name TEXT NOT NULL DEFAULT '',
  staff_id INTEGER REFERENCES users(id),
  staff_name TEXT NOT NULL DEFAULT '',
  -- the store's day "YYYY-MM-DD" and slot "HH:mm"; visit_at is their
  -- instant in the store's time zone
  day TEXT NOT NULL,
  slot TEXT NOT NULL,
  visit_at INTEGER NOT NULL,
  number INTEGER NOT NULL DEFAULT 1,
  -- 1 waiting, 2 confirmed, 3 arrived, 5 cancelled (4, timed out, is a
  -- waiting or confirmed visit whose time has passed)
  status INTEGER NOT NULL DEFAULT 1,
  remark TEXT NOT NULL DEFAULT '',
  user_id INTEGER REFERENCES users(id),
  created_at INTEGER NOT NULL,
  confirmed_at INTEGER,
  arrived_at INTEGER,
  cancelled_at INTEGER,
  deleted_at INTEGER
);
CREATE INDEX appointments_store ON appointments(store_id, id) WHERE deleted_at IS NULL;
CREATE INDEX appointments_store_visit ON appointments(store_id, visit_at) WHERE deleted_at IS NULL;

-- Places taken per bookable time: the one row two staff booking the last
-- place at once both update, so only one of them gets it.
CREATE TABLE appointment_slot_use (
  store_id INTEGER NOT NULL REFERENCES stores(id),
  day TEXT NOT NULL,
  slot TEXT NOT NULL,
  booked INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (store_id, day, slot)
);
