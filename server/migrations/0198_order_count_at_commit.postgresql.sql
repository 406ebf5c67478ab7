-- Every order of a store bumps the store's one row of list_counts, and a
-- booking holds a row it bumped until it ends. Bumped when the booking
-- commits instead of when its order is written, the row is held for the
-- moment of the commit only, and the store's other bookings of that moment
-- wait on it the least.
DROP TRIGGER orders_count ON orders;
CREATE CONSTRAINT TRIGGER orders_count AFTER INSERT OR DELETE OR UPDATE OF deleted_at ON orders
  DEFERRABLE INITIALLY DEFERRED
  FOR EACH ROW EXECUTE FUNCTION list_counts_follow('orders', 'store_id');
