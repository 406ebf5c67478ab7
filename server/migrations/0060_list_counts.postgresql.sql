-- How many live rows an unfiltered list holds, kept up to date by triggers
-- in the same transaction as the change, so a list's first page never
-- counts a million rows. `list` names the list, `owner_id` its brand or
-- store.
CREATE TABLE list_counts (
  list TEXT NOT NULL,
  owner_id BIGINT NOT NULL,
  live BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (list, owner_id)
);
INSERT INTO list_counts (list, owner_id, live)
  SELECT 'members', brand_id, COUNT(*) FROM members WHERE deleted_at IS NULL GROUP BY brand_id;
INSERT INTO list_counts (list, owner_id, live)
  SELECT 'orders', store_id, COUNT(*) FROM orders WHERE deleted_at IS NULL GROUP BY store_id;

-- Arguments: the list's name and the column naming its owner.
CREATE FUNCTION list_counts_follow() RETURNS trigger AS $$
DECLARE
  was_live boolean := false;
  is_live boolean := false;
  owner bigint;
BEGIN
  IF TG_OP <> 'INSERT' THEN
    was_live := OLD.deleted_at IS NULL;
  END IF;
  IF TG_OP <> 'DELETE' THEN
    is_live := NEW.deleted_at IS NULL;
  END IF;
  IF was_live = is_live THEN
    RETURN NULL;
  END IF;
  IF is_live THEN
    owner := (to_jsonb(NEW) ->> TG_ARGV[1])::bigint;
  ELSE
    owner := (to_jsonb(OLD) ->> TG_ARGV[1])::bigint;
  END IF;
  INSERT INTO list_counts (list, owner_id, live) VALUES (TG_ARGV[0], owner, CASE WHEN is_live THEN 1 ELSE -1 END)
    ON CONFLICT (list, owner_id) DO UPDATE SET live = list_counts.live + EXCLUDED.live;
  RETURN NULL;
END $$ LANGUAGE plpgsql;

CREATE TRIGGER members_count AFTER INSERT OR DELETE OR UPDATE OF deleted_at ON members
  FOR EACH ROW EXECUTE FUNCTION list_counts_follow('members', 'brand_id');
CREATE TRIGGER orders_count AFTER INSERT OR DELETE OR UPDATE OF deleted_at ON orders
  FOR EACH ROW EXECUTE FUNCTION list_counts_follow('orders', 'store_id');
