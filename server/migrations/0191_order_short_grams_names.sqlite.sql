-- An order's short pieces cost a sale about forty index rows, each on a page
-- of its own, when only its customer's name needs them: one or two digits of
-- an order number or a mobile match so many orders that the newest-first
-- scan fills a page at once. The order side keeps the pieces of the name
-- only (`field` 5); numbers and mobiles (3, 4) are dropped.
DROP TRIGGER orders_short_grams_drop;
DROP TRIGGER orders_short_grams_gone;
DROP TRIGGER orders_short_grams_insert;
DROP TRIGGER orders_short_grams_cut;
DROP VIEW order_short_grams;

CREATE VIEW order_short_grams AS
  SELECT 5 AS field, o.store_id AS owner_id, lower(substr(o.member_name, s.n, s.k)) AS gram, o.id AS row_id
  FROM orders o
  JOIN gram_spans s ON s.n <= length(o.member_name) AND s.n + s.k - 1 <= length(o.member_name)
  WHERE o.deleted_at IS NULL;

DELETE FROM short_grams WHERE field IN (3, 4);

CREATE TRIGGER orders_short_grams_drop BEFORE UPDATE OF member_name, deleted_at ON orders
  WHEN OLD.member_name IS NOT NEW.member_name OR (OLD.deleted_at IS NULL) <> (NEW.deleted_at IS NULL) BEGIN
  DELETE FROM short_grams WHERE field = 5 AND owner_id = OLD.store_id AND row_id = OLD.id
    AND gram IN (SELECT gram FROM order_short_grams WHERE row_id = OLD.id);
END;
CREATE TRIGGER orders_short_grams_gone BEFORE DELETE ON orders BEGIN
  DELETE FROM short_grams WHERE field = 5 AND owner_id = OLD.store_id AND row_id = OLD.id
    AND gram IN (SELECT gram FROM order_short_grams WHERE row_id = OLD.id);
END;
CREATE TRIGGER orders_short_grams_insert AFTER INSERT ON orders WHEN NEW.member_name <> '' BEGIN
  INSERT OR IGNORE INTO short_grams (field, owner_id, gram, row_id)
    SELECT field, owner_id, gram, row_id FROM order_short_grams WHERE row_id = NEW.id;
END;
CREATE TRIGGER orders_short_grams_cut AFTER UPDATE OF member_name, deleted_at ON orders
  WHEN OLD.member_name IS NOT NEW.member_name OR (OLD.deleted_at IS NULL) <> (NEW.deleted_at IS NULL) BEGIN
  INSERT OR IGNORE INTO short_grams (field, owner_id, gram, row_id)
    SELECT field, owner_id, gram, row_id FROM order_short_grams WHERE row_id = NEW.id;
END;
