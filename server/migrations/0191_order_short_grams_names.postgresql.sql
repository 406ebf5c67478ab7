-- An order's short pieces cost a sale about forty index rows, each on a page
-- of its own, when only its customer's name needs them: one or two digits of
-- an order number or a mobile match so many orders that the newest-first
-- scan fills a page at once. The order side keeps the pieces of the name
-- only (`field` 5); numbers and mobiles (3, 4) are dropped.
DROP TRIGGER orders_short_grams_drop ON orders;
DROP TRIGGER orders_short_grams_gone ON orders;
DROP TRIGGER orders_short_grams_insert ON orders;
DROP TRIGGER orders_short_grams_cut ON orders;
DROP VIEW order_short_grams;

CREATE VIEW order_short_grams AS
  SELECT 5::bigint AS field, o.store_id AS owner_id, g.gram, o.id AS row_id
    FROM orders o
    CROSS JOIN LATERAL short_grams_of(o.member_name) AS g(gram)
    WHERE o.deleted_at IS NULL;

DELETE FROM short_grams WHERE field IN (3, 4);

CREATE TRIGGER orders_short_grams_drop BEFORE UPDATE OF member_name, deleted_at ON orders
  FOR EACH ROW WHEN (OLD.member_name IS DISTINCT FROM NEW.member_name
                     OR (OLD.deleted_at IS NULL) <> (NEW.deleted_at IS NULL))
  EXECUTE FUNCTION short_grams_drop('order_short_grams');
CREATE TRIGGER orders_short_grams_gone BEFORE DELETE ON orders
  FOR EACH ROW EXECUTE FUNCTION short_grams_drop('order_short_grams');
CREATE TRIGGER orders_short_grams_insert AFTER INSERT ON orders
  FOR EACH ROW WHEN (NEW.member_name <> '') EXECUTE FUNCTION short_grams_cut('order_short_grams');
CREATE TRIGGER orders_short_grams_cut AFTER UPDATE OF member_name, deleted_at ON orders
  FOR EACH ROW WHEN (OLD.member_name IS DISTINCT FROM NEW.member_name
                     OR (OLD.deleted_at IS NULL) <> (NEW.deleted_at IS NULL))
  EXECUTE FUNCTION short_grams_cut('order_short_grams');
