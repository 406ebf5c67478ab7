-- Members belong to the brand: every store of the brand sees and serves the
-- same members, grades, balances and points. Money is kept in fen.
CREATE TABLE member_grade (
  id INTEGER PRIMARY KEY,
  brand_id INTEGER NOT NULL REFERENCES brands(id),
  name TEXT NOT NULL,
  has_discount INTEGER NOT NULL DEFAULT 0,
  -- percent of the price payable: 95 = 9.5折
  discount INTEGER NOT NULL DEFAULT 100,
  fast_consume_discount INTEGER NOT NULL DEFAULT 0,
  balance_only INTEGER NOT NULL DEFAULT 0,
  item_limit INTEGER NOT NULL DEFAULT 0,
  remark TEXT NOT NULL DEFAULT '',
  sort INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  deleted_at INTEGER
);
CREATE INDEX member_grade_brand ON member_grade(brand_id);

CREATE TABLE members (
  id INTEGER PRIMARY KEY,
  brand_id INTEGER NOT NULL REFERENCES brands(id),
  -- the store that registered the member
  store_id INTEGER NOT NULL REFERENCES stores(id),
  name TEXT NOT NULL,
  mobile TEXT NOT NULL DEFAULT '',
  -- the mobile written backwards, so a search by its last digits is an
  -- index range like a prefix search
  mobile_rev TEXT NOT NULL DEFAULT '',
  avatar TEXT NOT NULL DEFAULT '',
  gender TEXT NOT NULL DEFAULT '0',
  number TEXT NOT NULL DEFAULT '',
  birthday TEXT NOT NULL DEFAULT '',
  grade_id INTEGER REFERENCES member_grade(id),
  remark TEXT NOT NULL DEFAULT '',
  balance INTEGER NOT NULL DEFAULT 0,
  integral INTEGER NOT NULL DEFAULT 0,
  total_recharge_amount INTEGER NOT NULL DEFAULT 0,
  total_consume_amount INTEGER NOT NULL DEFAULT 0,
  total_consume_times INTEGER NOT NULL DEFAULT 0,
  first_consume_at INTEGER,
  last_consume_at INTEGER,
  openid TEXT NOT NULL DEFAULT '',
  unionid TEXT NOT NULL DEFAULT '',
  pid INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER
);
-- A mobile or card number belongs to one live member of a brand; deleted
-- members keep theirs but do not block anybody.
CREATE UNIQUE INDEX members_brand_mobile ON members(brand_id, mobile) WHERE deleted_at IS NULL AND mobile <> '';
CREATE UNIQUE INDEX members_brand_number ON members(brand_id, number) WHERE deleted_at IS NULL AND number <> '';
-- Search runs on prefix ranges of these (name, mobile, its last digits, card
-- number); deleted members are filtered on the rows.
CREATE INDEX members_brand_id ON members(brand_id, id);
CREATE INDEX members_search_name ON members(brand_id, name);
CREATE INDEX members_search_mobile ON members(brand_id, mobile);
CREATE INDEX members_search_mobile_rev ON members(brand_id, mobile_rev);
CREATE INDEX members_search_number ON members(brand_id, number);
CREATE INDEX members_brand_deleted ON members(brand_id, deleted_at);

-- Every change of a member's stored balance, with the store that made it.
CREATE TABLE member_balance_logs (
  id INTEGER PRIMARY KEY,
  member_id INTEGER NOT NULL REFERENCES members(id),
  store_id INTEGER NOT NULL REFERENCES stores(id),
  user_id INTEGER REFERENCES users(id),
  -- 'manual_add' (imported or entered by staff), later top-ups and spending
  kind TEXT NOT NULL,
  amount INTEGER NOT NULL,
  balance_after INTEGER NOT NULL,
  remark TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL
);
CREATE INDEX member_balance_logs_member ON member_balance_logs(member_id, id);
