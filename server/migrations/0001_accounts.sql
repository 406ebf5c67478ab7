-- Brands own stores; users belong to one store with a role and permission
-- keys; a brand administrator may work in any store of the brand.
CREATE TABLE industries (
  id INTEGER PRIMARY KEY,
  parent_id INTEGER REFERENCES industries(id),
  name TEXT NOT NULL,
  sort INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE brands (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  branch_quota INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);

CREATE TABLE stores (
  id INTEGER PRIMARY KEY,
  brand_id INTEGER NOT NULL REFERENCES brands(id),
  name TEXT NOT NULL,
  industry_id INTEGER REFERENCES industries(id),
  is_main INTEGER NOT NULL DEFAULT 0,
  avatar TEXT NOT NULL DEFAULT '',
  contact_name TEXT NOT NULL DEFAULT '',
  contact_mobile TEXT NOT NULL DEFAULT '',
  contact_wechat TEXT NOT NULL DEFAULT '',
  province TEXT NOT NULL DEFAULT '',
  city TEXT NOT NULL DEFAULT '',
  area TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL
);
CREATE INDEX stores_brand ON stores(brand_id);

CREATE TABLE users (
  id INTEGER PRIMARY KEY,
  store_id INTEGER NOT NULL REFERENCES stores(id),
  mobile TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  name TEXT NOT NULL,
  avatar TEXT NOT NULL DEFAULT '',
  job TEXT NOT NULL DEFAULT '',
  role TEXT NOT NULL,
  is_admin INTEGER NOT NULL DEFAULT 0,
  is_brand_admin INTEGER NOT NULL DEFAULT 0,
  -- 1 active, 0 disabled, 2 closed
  status INTEGER NOT NULL DEFAULT 1,
  mobile_verified_at INTEGER,
  created_at INTEGER NOT NULL
);
CREATE INDEX users_store ON users(store_id);

CREATE TABLE user_permissions (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  permission TEXT NOT NULL,
  PRIMARY KEY (user_id, permission)
);

-- Only the SHA-256 of a token is kept; the token itself exists only on the
-- client. store_id is the store the session currently works in.
CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  store_id INTEGER NOT NULL REFERENCES stores(id),
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  revoked_at INTEGER
);
CREATE INDEX sessions_user ON sessions(user_id);

INSERT INTO industries (id, parent_id, name, sort) VALUES
  (1, NULL, '美业', 1),
  (101, 1, '美容美体', 1),
  (102, 1, '美发', 2),
  (103, 1, '美甲美睫', 3),
  (104, 1, '养生理疗', 4),
  (2, NULL, '零售', 2),
  (201, 2, '便利超市', 1),
  (202, 2, '服装鞋帽', 2),
  (203, 2, '母婴用品', 3),
  (204, 2, '水果生鲜', 4),
  (3, NULL, '餐饮', 3),
  (301, 3, '茶饮咖啡', 1),
  (302, 3, '烘焙甜点', 2),
  (303, 3, '快餐小吃', 3),
  (4, NULL, '生活服务', 4),
  (401, 4, '洗衣护理', 1),
  (402, 4, '宠物服务', 2),
  (403, 4, '汽车服务', 3),
  (5, NULL, '教育培训', 5),
  (501, 5, '艺术培训', 1),
  (502, 5, '运动健身', 2),
  (6, NULL, '其他', 6);
