-- Searches that match anywhere in a member's name, mobile or card number,
-- or in an order's number, mobile or name, read these trigram indexes
-- instead of every row. They index the tables' own rows (external content)
-- and follow every change through triggers in the same transaction.
CREATE VIRTUAL TABLE members_fts USING fts5(
  name, mobile, number, content = 'members', content_rowid = 'id', tokenize = 'trigram');
INSERT INTO members_fts (members_fts) VALUES ('rebuild');
CREATE TRIGGER members_fts_insert AFTER INSERT ON members BEGIN
  INSERT INTO members_fts (rowid, name, mobile, number) VALUES (NEW.id, NEW.name, NEW.mobile, NEW.number);
END;
CREATE TRIGGER members_fts_delete AFTER DELETE ON members BEGIN
  INSERT INTO members_fts (members_fts, rowid, name, mobile, number)
    VALUES ('delete', OLD.id, OLD.name, OLD.mobile, OLD.number);
END;
CREATE TRIGGER members_fts_update AFTER UPDATE OF name, mobile, number ON members BEGIN
  INSERT INTO members_fts (members_fts, rowid, name, mobile, number)
    VALUES ('delete', OLD.id, OLD.name, OLD.mobile, OLD.number);
  INSERT INTO members_fts (rowid, name, mobile, number) VALUES (NEW.id, NEW.name, NEW.mobile, NEW.number);
END;

CREATE VIRTUAL TABLE orders_fts USING fts5(
  order_number, member_mobile, member_name, content = 'orders', content_rowid = 'id', tokenize = 'trigram');
INSERT INTO orders_fts (orders_fts) VALUES ('rebuild');
CREATE TRIGGER orders_fts_insert AFTER INSERT ON orders BEGIN
  INSERT INTO orders_fts (rowid, order_number, member_mobile, member_name)
    VALUES (NEW.id, NEW.order_number, NEW.member_mobile, NEW.member_name);
END;
CREATE TRIGGER orders_fts_delete AFTER DELETE ON orders BEGIN
  INSERT INTO orders_fts (orders_fts, rowid, order_number, member_mobile, member_name)
    VALUES ('delete', OLD.id, OLD.order_number, OLD.member_mobile, OLD.member_name);
END;
CREATE TRIGGER orders_fts_update AFTER UPDATE OF order_number, member_mobile, member_name ON orders BEGIN
  INSERT INTO orders_fts (orders_fts, rowid, order_number, member_mobile, member_name)
    VALUES ('delete', OLD.id, OLD.order_number, OLD.member_mobile, OLD.member_name);
  INSERT INTO orders_fts (rowid, order_number, member_mobile, member_name)
    VALUES (NEW.id, NEW.order_number, NEW.member_mobile, NEW.member_name);
END;
