-- How many live rows an unfiltered list holds, kept up to date by triggers
-- in the same transaction as the change, so a list's first page never
-- counts a million rows. `list` names the list, `owner_id` its brand or
-- store.
CREATE TABLE list_counts (
  list TEXT NOT NULL,
  owner_id INTEGER NOT NULL,
  live INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (list, owner_id)
);
INSERT INTO list_counts (list, owner_id, live)
  SELECT 'members', brand_id, COUNT(*) FROM members WHERE deleted_at IS NULL GROUP BY brand_id;
INSERT INTO list_counts (list, owner_id, live)
  SELECT 'orders', store_id, COUNT(*) FROM orders WHERE deleted_at IS NULL GROUP BY store_id;

CREATE TRIGGER members_count_insert AFTER INSERT ON members WHEN NEW.deleted_at IS NULL BEGIN
  INSERT INTO list_counts (list, owner_id, live) VALUES ('members', NEW.brand_id, 1)
    ON CONFLICT (list, owner_id) DO UPDATE SET live = live + excluded.live;
END;
CREATE TRIGGER members_count_update AFTER UPDATE OF deleted_at ON members
  WHEN (OLD.deleted_at IS NULL) <> (NEW.deleted_at IS NULL) BEGIN
  INSERT INTO list_counts (list, owner_id, live)
    VALUES ('members', NEW.brand_id, CASE WHEN NEW.deleted_at IS NULL THEN 1 ELSE -1 END)
    ON CONFLICT (list, owner_id) DO UPDATE SET live = live + excluded.live;
END;
CREATE TRIGGER members_count_delete AFTER DELETE ON members WHEN OLD.deleted_at IS NULL BEGIN
  UPDATE list_counts SET live = live - 1 WHERE list = 'members' AND owner_id = OLD.brand_id;
END;

CREATE TRIGGER orders_count_insert AFTER INSERT ON orders WHEN NEW.deleted_at IS NULL BEGIN
  INSERT INTO list_counts (list, owner_id, live) VALUES ('orders', NEW.store_id, 1)
    ON CONFLICT (list, owner_id) DO UPDATE SET live = live + excluded.live;
END;
CREATE TRIGGER orders_count_update AFTER UPDATE OF deleted_at ON orders
  WHEN (OLD.deleted_at IS NULL) <> (NEW.deleted_at IS NULL) BEGIN
  INSERT INTO list_counts (list, owner_id, live)
    VALUES ('orders', NEW.store_id, CASE WHEN NEW.deleted_at IS NULL THEN 1 ELSE -1 END)
    ON CONFLICT (list, owner_id) DO UPDATE SET live = live + excluded.live;
END;
CREATE TRIGGER orders_count_delete AFTER DELETE ON orders WHEN OLD.deleted_at IS NULL BEGIN
  UPDATE list_counts SET live = live - 1 WHERE list = 'orders' AND owner_id = OLD.store_id;
END;
