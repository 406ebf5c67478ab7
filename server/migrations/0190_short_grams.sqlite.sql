-- One- and two-character searches (a surname, two digits of a mobile) are
-- too short for the trigram indexes. Every one- and two-character piece of
-- the searched texts of each live member and order is kept here, so such a
-- search reads its matches from one index range, newest id first, and counts
-- them to the bound without touching the rows. `field` says what was cut:
--   1 a member's name and card number, 2 the same and the mobile (for users
--   who may search mobiles), 3 an order's number, 4 its customer's mobile,
--   5 its customer's name.
-- `owner_id` is the member's brand or the order's store. Letters are kept
-- in lower case (ASCII only, as the trigram indexes fold them).
CREATE TABLE short_grams (
  field INTEGER NOT NULL,
  owner_id INTEGER NOT NULL,
  gram TEXT NOT NULL,
  row_id INTEGER NOT NULL,
  PRIMARY KEY (field, owner_id, gram, row_id)
) WITHOUT ROWID;

-- Where each piece starts (`n`, in characters) and how long it is (`k`).
-- Texts longer than 255 characters keep the pieces of their first 255.
CREATE TABLE gram_spans (n INTEGER NOT NULL, k INTEGER NOT NULL, PRIMARY KEY (n, k));
INSERT INTO gram_spans (n, k)
  SELECT n, k FROM (WITH RECURSIVE p(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM p WHERE n < 255)
                    SELECT n FROM p) AS p
  CROSS JOIN (SELECT 1 AS k UNION ALL SELECT 2) AS sizes;

-- The pieces of every live member and order; the triggers below keep the
-- table equal to these views.
CREATE VIEW member_short_grams AS
  SELECT t.field, t.owner_id, lower(substr(t.text, s.n, s.k)) AS gram, t.row_id
  FROM (SELECT 1 AS field, brand_id AS owner_id, id AS row_id, name AS text FROM members WHERE deleted_at IS NULL
        UNION ALL SELECT 1, brand_id, id, number FROM members WHERE deleted_at IS NULL
        UNION ALL SELECT 2, brand_id, id, name FROM members WHERE deleted_at IS NULL
        UNION ALL SELECT 2, brand_id, id, number FROM members WHERE deleted_at IS NULL
        UNION ALL SELECT 2, brand_id, id, mobile FROM members WHERE deleted_at IS NULL) AS t
  JOIN gram_spans s ON s.n <= length(t.text) AND s.n + s.k - 1 <= length(t.text);
CREATE VIEW order_short_grams AS
  SELECT t.field, t.owner_id, lower(substr(t.text, s.n, s.k)) AS gram, t.row_id
  FROM (SELECT 3 AS field, store_id AS owner_id, id AS row_id, order_number AS text FROM orders
          WHERE deleted_at IS NULL
        UNION ALL SELECT 4, store_id, id, member_mobile FROM orders WHERE deleted_at IS NULL
        UNION ALL SELECT 5, store_id, id, member_name FROM orders WHERE deleted_at IS NULL) AS t
  JOIN gram_spans s ON s.n <= length(t.text) AND s.n + s.k - 1 <= length(t.text);

INSERT OR IGNORE INTO short_grams (field, owner_id, gram, row_id)
  SELECT field, owner_id, gram, row_id FROM member_short_grams ORDER BY field, owner_id, gram, row_id;
INSERT OR IGNORE INTO short_grams (field, owner_id, gram, row_id)
  SELECT field, owner_id, gram, row_id FROM order_short_grams ORDER BY field, owner_id, gram, row_id;

-- Before a change the row still holds its old texts: the view gives the
-- pieces to drop. After it the view gives the new ones.
CREATE TRIGGER members_short_grams_drop BEFORE UPDATE OF name, mobile, number, deleted_at ON members
  WHEN OLD.name IS NOT NEW.name OR OLD.mobile IS NOT NEW.mobile OR OLD.number IS NOT NEW.number
    OR (OLD.deleted_at IS NULL) <> (NEW.deleted_at IS NULL) BEGIN
  DELETE FROM short_grams WHERE field IN (1, 2) AND owner_id = OLD.brand_id AND row_id = OLD.id
    AND gram IN (SELECT gram FROM member_short_grams WHERE row_id = OLD.id);
END;
CREATE TRIGGER members_short_grams_gone BEFORE DELETE ON members BEGIN
  DELETE FROM short_grams WHERE field IN (1, 2) AND owner_id = OLD.brand_id AND row_id = OLD.id
    AND gram IN (SELECT gram FROM member_short_grams WHERE row_id = OLD.id);
END;
CREATE TRIGGER members_short_grams_insert AFTER INSERT ON members BEGIN
  INSERT OR IGNORE INTO short_grams (field, owner_id, gram, row_id)
    SELECT field, owner_id, gram, row_id FROM member_short_grams WHERE row_id = NEW.id;
END;
CREATE TRIGGER members_short_grams_cut AFTER UPDATE OF name, mobile, number, deleted_at ON members
  WHEN OLD.name IS NOT NEW.name OR OLD.mobile IS NOT NEW.mobile OR OLD.number IS NOT NEW.number
    OR (OLD.deleted_at IS NULL) <> (NEW.deleted_at IS NULL) BEGIN
  INSERT OR IGNORE INTO short_grams (field, owner_id, gram, row_id)
    SELECT field, owner_id, gram, row_id FROM member_short_grams WHERE row_id = NEW.id;
END;

CREATE TRIGGER orders_short_grams_drop BEFORE UPDATE OF order_number, member_mobile, member_name, deleted_at
  ON orders WHEN OLD.order_number IS NOT NEW.order_number OR OLD.member_mobile IS NOT NEW.member_mobile
    OR OLD.member_name IS NOT NEW.member_name OR (OLD.deleted_at IS NULL) <> (NEW.deleted_at IS NULL) BEGIN
  DELETE FROM short_grams WHERE field IN (3, 4, 5) AND owner_id = OLD.store_id AND row_id = OLD.id
    AND gram IN (SELECT gram FROM order_short_grams WHERE row_id = OLD.id);
END;
CREATE TRIGGER orders_short_grams_gone BEFORE DELETE ON orders BEGIN
  DELETE FROM short_grams WHERE field IN (3, 4, 5) AND owner_id = OLD.store_id AND row_id = OLD.id
    AND gram IN (SELECT gram FROM order_short_grams WHERE row_id = OLD.id);
END;
CREATE TRIGGER orders_short_grams_insert AFTER INSERT ON orders BEGIN
  INSERT OR IGNORE INTO short_grams (field, owner_id, gram, row_id)
    SELECT field, owner_id, gram, row_id FROM order_short_grams WHERE row_id = NEW.id;
END;
CREATE TRIGGER orders_short_grams_cut AFTER UPDATE OF order_number, member_mobile, member_name, deleted_at
  ON orders WHEN OLD.order_number IS NOT NEW.order_number OR OLD.member_mobile IS NOT NEW.member_mobile
    OR OLD.member_name IS NOT NEW.member_name OR (OLD.deleted_at IS NULL) <> (NEW.deleted_at IS NULL) BEGIN
  INSERT OR IGNORE INTO short_grams (field, owner_id, gram, row_id)
    SELECT field, owner_id, gram, row_id FROM order_short_grams WHERE row_id = NEW.id;
END;
