-- The last place given out per store and day (yyMMdd), so the next order
-- number is one row's increment instead of a search through the day's
-- orders. Days that already have orders start from their highest place.
CREATE TABLE order_day_counters (
  store_id INTEGER NOT NULL REFERENCES stores(id),
  day TEXT NOT NULL,
  last_place INTEGER NOT NULL,
  PRIMARY KEY (store_id, day)
);
INSERT INTO order_day_counters (store_id, day, last_place)
SELECT store_id, substr(order_number, 1, 6), MAX(CAST(substr(order_number, 7) AS INTEGER))
FROM orders WHERE length(order_number) > 6
GROUP BY store_id, substr(order_number, 1, 6);
