-- Commission rules, one per sold item and position; the designated-employee
-- reward switch of each store. Rates are hundredths of a percent (12.5 % is
-- 1250), fixed amounts fen per unit.
CREATE TABLE commission_rules (
  id INTEGER PRIMARY KEY,
  store_id INTEGER NOT NULL REFERENCES stores(id),
  job_id INTEGER NOT NULL REFERENCES jobs(id),
  -- 1 goods, 2 service items, 3 quick amount (item 1), 4 card templates
  configurable_type INTEGER NOT NULL,
  configurable_id INTEGER NOT NULL,
  -- 2 percentage, 1 fixed per unit
  type INTEGER NOT NULL,
  rate INTEGER NOT NULL DEFAULT 0,
  fixed_amount INTEGER NOT NULL DEFAULT 0,
  deduct_cost INTEGER NOT NULL DEFAULT 0,
  -- NULL until chosen; then as `type`
  appoint_type INTEGER,
  appoint_value INTEGER NOT NULL DEFAULT 0,
  share_out TEXT NOT NULL DEFAULT 'null',
  updated_at INTEGER NOT NULL
);
CREATE UNIQUE INDEX commission_rules_item ON commission_rules(store_id, configurable_type, configurable_id, job_id);

CREATE TABLE commission_settings (
  store_id INTEGER PRIMARY KEY REFERENCES stores(id),
  appoint_enabled INTEGER NOT NULL DEFAULT 0
);
