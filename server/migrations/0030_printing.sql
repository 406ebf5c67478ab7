-- Receipts: each store's print configuration, its bound cloud printer and
-- the cloud print jobs asked of it. Times in Unix milliseconds.

-- A store without a row prints with the defaults and its own name as the
-- heading.
CREATE TABLE printer_settings (
  store_id INTEGER PRIMARY KEY REFERENCES stores(id),
  -- 'local' or 'cloud'
  print_mode TEXT NOT NULL DEFAULT 'local',
  auto_print INTEGER NOT NULL DEFAULT 0,
  name TEXT NOT NULL DEFAULT '',
  endnote TEXT NOT NULL DEFAULT '',
  phone INTEGER NOT NULL DEFAULT 1,
  address INTEGER NOT NULL DEFAULT 1,
  operator INTEGER NOT NULL DEFAULT 1,
  qrcode INTEGER NOT NULL DEFAULT 1,
  barcode INTEGER NOT NULL DEFAULT 1,
  member_name INTEGER NOT NULL DEFAULT 1,
  member_mobile INTEGER NOT NULL DEFAULT 1,
  updated_at INTEGER NOT NULL
);

-- At most one cloud printer per store; binding again replaces name and
-- serial number in place, so the id the configuration reports stays.
CREATE TABLE cloud_printers (
  id INTEGER PRIMARY KEY,
  store_id INTEGER NOT NULL UNIQUE REFERENCES stores(id),
  name TEXT NOT NULL,
  sn TEXT NOT NULL,
  -- 0 offline, 1 normal, 2 fault; no device reports here yet
  status INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);

-- What the order detail's cloud print asked for, for the printer's
-- connector to pick up.
CREATE TABLE print_jobs (
  id INTEGER PRIMARY KEY,
  store_id INTEGER NOT NULL REFERENCES stores(id),
  order_id INTEGER NOT NULL REFERENCES orders(id),
  printer_id INTEGER NOT NULL REFERENCES cloud_printers(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  created_at INTEGER NOT NULL
);
CREATE INDEX print_jobs_store ON print_jobs(store_id, id);
