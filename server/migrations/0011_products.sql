-- Products, their categories and units belong to one store. Money in fen.
CREATE TABLE product_categories (
  id INTEGER PRIMARY KEY,
  store_id INTEGER NOT NULL REFERENCES stores(id),
  name TEXT NOT NULL,
  sort INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE INDEX product_categories_store ON product_categories(store_id, sort, id);

CREATE TABLE product_units (
  id INTEGER PRIMARY KEY,
  store_id INTEGER NOT NULL REFERENCES stores(id),
  name TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX product_units_store ON product_units(store_id, id);

CREATE TABLE products (
  id INTEGER PRIMARY KEY,
  store_id INTEGER NOT NULL REFERENCES stores(id),
  -- 1 goods kept in stock, 2 service item
  type INTEGER NOT NULL DEFAULT 1,
  name TEXT NOT NULL,
  bar_code TEXT NOT NULL DEFAULT '',
  -- NULL: uncategorised
  category_id INTEGER REFERENCES product_categories(id),
  -- JSON array of picture addresses
  images TEXT NOT NULL DEFAULT '[]',
  price INTEGER NOT NULL,
  member_price INTEGER,
  cost_price INTEGER,
  original_price INTEGER,
  stock INTEGER NOT NULL DEFAULT 0,
  stock_warn INTEGER NOT NULL DEFAULT 0,
  sales_count INTEGER NOT NULL DEFAULT 0,
  online INTEGER NOT NULL DEFAULT 0,
  integral_switch INTEGER NOT NULL DEFAULT 0,
  integral INTEGER NOT NULL DEFAULT 0,
  cover TEXT NOT NULL DEFAULT '',
  description TEXT NOT NULL DEFAULT '',
  subtitle TEXT NOT NULL DEFAULT '',
  unit TEXT NOT NULL DEFAULT '',
  remark TEXT NOT NULL DEFAULT '',
  content TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  -- deleted products stay for the orders and stock records that name them
  deleted_at INTEGER
);
CREATE INDEX products_store ON products(store_id, id) WHERE deleted_at IS NULL;
CREATE INDEX products_store_category ON products(store_id, category_id) WHERE deleted_at IS NULL;
CREATE INDEX products_store_name ON products(store_id, name) WHERE deleted_at IS NULL;

-- Uses of a service or product a member holds (count cards), per store since
-- products are.
CREATE TABLE member_card_items (
  id INTEGER PRIMARY KEY,
  member_id INTEGER NOT NULL REFERENCES members(id),
  store_id INTEGER NOT NULL REFERENCES stores(id),
  product_id INTEGER NOT NULL REFERENCES products(id),
  times INTEGER NOT NULL,
  remaining INTEGER NOT NULL,
  source TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL
);
CREATE INDEX member_card_items_member ON member_card_items(member_id);
