-- One- and two-character searches (a surname, two digits of a mobile) are
-- too short for the trigram indexes. Every one- and two-character piece of
-- the searched texts of each live member and order is kept here, so such a
-- search reads its matches from one index range, newest id first, and counts
-- them to the bound without touching the rows. `field` says what was cut:
--   1 a member's name and card number, 2 the same and the mobile (for users
--   who may search mobiles), 3 an order's number, 4 its customer's mobile,
--   5 its customer's name.
-- `owner_id` is the member's brand or the order's store. Letters are kept
-- in lower case, ASCII only, whatever the database's character type, so the
-- pieces are the same as on SQLite.
CREATE TABLE short_grams (
  field BIGINT NOT NULL,
  owner_id BIGINT NOT NULL,
  gram TEXT NOT NULL,
  row_id BIGINT NOT NULL,
  PRIMARY KEY (field, owner_id, gram, row_id)
);

-- Where each piece starts (`n`, in characters) and how long it is (`k`).
-- Texts longer than 255 characters keep the pieces of their first 255.
CREATE TABLE gram_spans (n BIGINT NOT NULL, k BIGINT NOT NULL, PRIMARY KEY (n, k));
INSERT INTO gram_spans (n, k) SELECT n, k FROM generate_series(1, 255) AS n CROSS JOIN generate_series(1, 2) AS k;

CREATE FUNCTION short_grams_of(t TEXT) RETURNS SETOF TEXT AS $$
  SELECT translate(substr(t, n::int, k::int), 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')
    FROM gram_spans WHERE n <= length(t) AND n + k - 1 <= length(t)
$$ LANGUAGE sql STABLE;

-- The pieces of every live member and order; the triggers below keep the
-- table equal to these views.
CREATE VIEW member_short_grams AS
  SELECT f.field, m.brand_id AS owner_id, g.gram, m.id AS row_id
    FROM members m
    CROSS JOIN LATERAL (VALUES (1::bigint, m.name), (1, m.number), (2, m.name), (2, m.number), (2, m.mobile))
      AS f(field, text)
    CROSS JOIN LATERAL short_grams_of(f.text) AS g(gram)
    WHERE m.deleted_at IS NULL;
CREATE VIEW order_short_grams AS
  SELECT f.field, o.store_id AS owner_id, g.gram, o.id AS row_id
    FROM orders o
    CROSS JOIN LATERAL (VALUES (3::bigint, o.order_number), (4, o.member_mobile), (5, o.member_name))
      AS f(field, text)
    CROSS JOIN LATERAL short_grams_of(f.text) AS g(gram)
    WHERE o.deleted_at IS NULL;

INSERT INTO short_grams (field, owner_id, gram, row_id)
  SELECT field, owner_id, gram, row_id FROM member_short_grams ON CONFLICT DO NOTHING;
INSERT INTO short_grams (field, owner_id, gram, row_id)
  SELECT field, owner_id, gram, row_id FROM order_short_grams ON CONFLICT DO NOTHING;

-- Before a change the row still holds its old texts: the view (the
-- trigger's argument) gives the pieces to drop, one key at a time. After it
-- the view gives the new ones.
CREATE FUNCTION short_grams_drop() RETURNS trigger AS $$
DECLARE
  piece record;
BEGIN
  FOR piece IN EXECUTE format('SELECT DISTINCT field, owner_id, gram FROM %I WHERE row_id = $1', TG_ARGV[0])
    USING OLD.id LOOP
    DELETE FROM short_grams
      WHERE field = piece.field AND owner_id = piece.owner_id AND gram = piece.gram AND row_id = OLD.id;
  END LOOP;
  IF TG_OP = 'DELETE' THEN
    RETURN OLD;
  END IF;
  RETURN NEW;
END $$ LANGUAGE plpgsql;

CREATE FUNCTION short_grams_cut() RETURNS trigger AS $$
BEGIN
  EXECUTE format('INSERT INTO short_grams (field, owner_id, gram, row_id) '
                 'SELECT field, owner_id, gram, row_id FROM %I WHERE row_id = $1 ON CONFLICT DO NOTHING',
                 TG_ARGV[0])
    USING NEW.id;
  RETURN NULL;
END $$ LANGUAGE plpgsql;

CREATE TRIGGER members_short_grams_drop BEFORE UPDATE OF name, mobile, number, deleted_at ON members
  FOR EACH ROW WHEN (OLD.name IS DISTINCT FROM NEW.name OR OLD.mobile IS DISTINCT FROM NEW.mobile
                     OR OLD.number IS DISTINCT FROM NEW.number
                     OR (OLD.deleted_at IS NULL) <> (NEW.deleted_at IS NULL))
  EXECUTE FUNCTION short_grams_drop('member_short_grams');
CREATE TRIGGER members_short_grams_gone BEFORE DELETE ON members
  FOR EACH ROW EXECUTE FUNCTION short_grams_drop('member_short_grams');
CREATE TRIGGER members_short_grams_insert AFTER INSERT ON members
  FOR EACH ROW EXECUTE FUNCTION short_grams_cut('member_short_grams');
CREATE TRIGGER members_short_grams_cut AFTER UPDATE OF name, mobile, number, deleted_at ON members
  FOR EACH ROW WHEN (OLD.name IS DISTINCT FROM NEW.name OR OLD.mobile IS DISTINCT FROM NEW.mobile
                     OR OLD.number IS DISTINCT FROM NEW.number
                     OR (OLD.deleted_at IS NULL) <> (NEW.deleted_at IS NULL))
  EXECUTE FUNCTION short_grams_cut('member_short_grams');

CREATE TRIGGER orders_short_grams_drop BEFORE UPDATE OF order_number, member_mobile, member_name, deleted_at
  ON orders FOR EACH ROW
  WHEN (OLD.order_number IS DISTINCT FROM NEW.order_number OR OLD.member_mobile IS DISTINCT FROM NEW.member_mobile
        OR OLD.member_name IS DISTINCT FROM NEW.member_name OR (OLD.deleted_at IS NULL) <> (NEW.deleted_at IS NULL))
  EXECUTE FUNCTION short_grams_drop('order_short_grams');
CREATE TRIGGER orders_short_grams_gone BEFORE DELETE ON orders
  FOR EACH ROW EXECUTE FUNCTION short_grams_drop('order_short_grams');
CREATE TRIGGER orders_short_grams_insert AFTER INSERT ON orders
  FOR EACH ROW EXECUTE FUNCTION short_grams_cut('order_short_grams');
CREATE TRIGGER orders_short_grams_cut AFTER UPDATE OF order_number, member_mobile, member_name, deleted_at
  ON orders FOR EACH ROW
  WHEN (OLD.order_number IS DISTINCT FROM NEW.order_number OR OLD.member_mobile IS DISTINCT FROM NEW.member_mobile
        OR OLD.member_name IS DISTINCT FROM NEW.member_name OR (OLD.deleted_at IS NULL) <> (NEW.deleted_at IS NULL))
  EXECUTE FUNCTION short_grams_cut('order_short_grams');
