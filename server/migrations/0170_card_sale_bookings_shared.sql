-- Card sales keep their booking keys in the shared bookings table now. The
-- keys booked before answer repeats from there: each row moves over with its
-- fingerprint, and the answer is built again from its order when repeated.
-- A key another booking already holds in the store stays with that one.
INSERT INTO bookings (store_id, booking_key, kind, fingerprint, order_id, answer, created_at)
SELECT c.store_id, c.booking_key, 'card_sale', c.request_hash, c.order_id, '{}', o.created_at
FROM card_sale_bookings c JOIN orders o ON o.id = c.order_id
WHERE NOT EXISTS (SELECT 1 FROM bookings b WHERE b.store_id = c.store_id AND b.booking_key = c.booking_key);
DROP TABLE card_sale_bookings;
