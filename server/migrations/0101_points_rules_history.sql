-- Every points rule a store has saved, with when it took effect and who saved
-- it. The rule in force at a payment is the last one saved before it, so a
-- change applies to later payments only and earlier points stay as earned.
CREATE TABLE points_rules_history (
  id INTEGER PRIMARY KEY,
  store_id INTEGER NOT NULL REFERENCES stores(id),
  user_id INTEGER REFERENCES users(id),
  is_enable INTEGER NOT NULL,
  apply_card INTEGER NOT NULL,
  consume INTEGER NOT NULL,
  deduct_card INTEGER NOT NULL,
  wemall INTEGER NOT NULL,
  cash_enable INTEGER NOT NULL,
  cash_rate INTEGER NOT NULL,
  effective_at INTEGER NOT NULL
);
CREATE INDEX points_rules_history_store ON points_rules_history(store_id, effective_at);
