-- Searches that match anywhere in a member's name, mobile or card number,
-- or in an order's number, mobile or name, read these trigram indexes
-- instead of every row. pg_trgm ships with PostgreSQL and is a trusted
-- extension: the database's owner may create it.
CREATE EXTENSION IF NOT EXISTS pg_trgm;
CREATE INDEX members_name_trgm ON members USING gin (name gin_trgm_ops);
CREATE INDEX members_mobile_trgm ON members USING gin (mobile gin_trgm_ops);
CREATE INDEX members_number_trgm ON members USING gin (number gin_trgm_ops);
CREATE INDEX orders_number_trgm ON orders USING gin (order_number gin_trgm_ops);
CREATE INDEX orders_mobile_trgm ON orders USING gin (member_mobile gin_trgm_ops);
CREATE INDEX orders_name_trgm ON orders USING gin (member_name gin_trgm_ops);
