-- The first booking under each booking key of a store, with the answer a
-- repeat of the same request gets instead of booking again. `fingerprint`
-- names what was booked, so the key reused for another cart is refused.
CREATE TABLE bookings (
  id INTEGER PRIMARY KEY,
  store_id INTEGER NOT NULL REFERENCES stores(id),
  booking_key TEXT NOT NULL,
  kind TEXT NOT NULL,
  fingerprint TEXT NOT NULL,
  order_id INTEGER,
  answer TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE UNIQUE INDEX bookings_store_key ON bookings(store_id, booking_key);
