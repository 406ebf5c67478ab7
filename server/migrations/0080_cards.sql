-- Card templates a store sells, the cards members hold, and the movements of
-- those cards. Money in fen, times in Unix milliseconds, validity days as
-- "YYYY-MM-DD" texts of the store's local calendar.

CREATE TABLE card_templates (
  id INTEGER PRIMARY KEY,
  store_id INTEGER NOT NULL REFERENCES stores(id),
  -- 1 count card, 2 shared-count card, 3 stored-value card, 4 time card
  type INTEGER NOT NULL,
  name TEXT NOT NULL,
  -- kind 2: uses bought, shared by its services
  products_count INTEGER NOT NULL DEFAULT 0,
  -- kind 3: money loaded onto the balance, paid and given apart
  charge_money INTEGER NOT NULL DEFAULT 0,
  gift_money INTEGER NOT NULL DEFAULT 0,
  grade_id INTEGER REFERENCES member_grade(id),
  price INTEGER NOT NULL,
  -- 1 for ever, 2 valid_days days from the day the card is opened
  valid_type INTEGER NOT NULL DEFAULT 1,
  valid_days INTEGER NOT NULL DEFAULT 0,
  remark TEXT NOT NULL DEFAULT '',
  sort INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  deleted_at INTEGER
);
CREATE INDEX card_templates_store ON card_templates(store_id, type, sort, id) WHERE deleted_at IS NULL;

-- The services a template covers. `number`: kind 1 uses, kind 2 uses taken
-- from the shared count per use, kind 4 uses (0 with number_type 2, unlimited).
CREATE TABLE card_template_items (
  card_id INTEGER NOT NULL REFERENCES card_templates(id),
  product_id INTEGER NOT NULL REFERENCES products(id),
  number INTEGER NOT NULL,
  number_type INTEGER NOT NULL DEFAULT 1,
  sort INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (card_id, product_id)
);

-- A card held by a member. Its figures are what is left; every change of
-- them has a row in held_card_logs.
CREATE TABLE held_cards (
  id INTEGER PRIMARY KEY,
  brand_id INTEGER NOT NULL REFERENCES brands(id),
  store_id INTEGER NOT NULL REFERENCES stores(id),
  member_id INTEGER NOT NULL REFERENCES members(id),
  -- NULL for the uses a "充次" sale adds
  card_id INTEGER REFERENCES card_templates(id),
  order_id INTEGER NOT NULL REFERENCES orders(id),
  type INTEGER NOT NULL,
  name TEXT NOT NULL,
  -- kind 2: the shared count bought and left
  origin_number INTEGER NOT NULL DEFAULT 0,
  current_number INTEGER NOT NULL DEFAULT 0,
  -- kind 3: what the sale put on the balance, paid and given
  charge_money INTEGER NOT NULL DEFAULT 0,
  gift_money INTEGER NOT NULL DEFAULT 0,
  -- kind 3: the grade the card brought, and the member's grade before it
  grade_id INTEGER REFERENCES member_grade(id),
  grade_before INTEGER REFERENCES member_grade(id),
  valid_type INTEGER NOT NULL DEFAULT 1,
  valid_from TEXT NOT NULL DEFAULT '',
  -- last valid day, '' for ever
  valid_until TEXT NOT NULL DEFAULT '',
  -- 0 held, 1 refunded
  status INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE INDEX held_cards_member ON held_cards(member_id, status, id);
CREATE INDEX held_cards_order ON held_cards(order_id);

CREATE TABLE held_card_items (
  id INTEGER PRIMARY KEY,
  held_card_id INTEGER NOT NULL REFERENCES held_cards(id),
  product_id INTEGER NOT NULL REFERENCES products(id),
  name TEXT NOT NULL,
  -- 1 counted, 2 unlimited (kind 4)
  number_type INTEGER NOT NULL DEFAULT 1,
  -- kinds 1 and 4: uses bought and left; kind 2: uses taken per use
  origin_number INTEGER NOT NULL DEFAULT 0,
  current_number INTEGER NOT NULL DEFAULT 0,
  sort INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX held_card_items_card ON held_card_items(held_card_id, sort);

-- Append-only movements of held cards: 'open' (sold), 'add_times' (extra
-- uses sold), 'refund' (taken back). `item_id` names the service whose uses
-- moved, NULL for the shared count; `amount` is signed uses.
CREATE TABLE held_card_logs (
  id INTEGER PRIMARY KEY,
  held_card_id INTEGER NOT NULL REFERENCES held_cards(id),
  item_id INTEGER REFERENCES held_card_items(id),
  store_id INTEGER NOT NULL REFERENCES stores(id),
  user_id INTEGER REFERENCES users(id),
  order_id INTEGER REFERENCES orders(id),
  kind TEXT NOT NULL,
  amount INTEGER NOT NULL,
  number_after INTEGER NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX held_card_logs_card ON held_card_logs(held_card_id, id);

-- The line of a card-sale order: the template sold, or the top-up or extra
-- uses, which have no product of their own.
CREATE TABLE order_card_lines (
  id INTEGER PRIMARY KEY,
  order_id INTEGER NOT NULL REFERENCES orders(id),
  card_id INTEGER REFERENCES card_templates(id),
  name TEXT NOT NULL,
  price INTEGER NOT NULL,
  original_price INTEGER NOT NULL,
  number INTEGER NOT NULL,
  total_price INTEGER NOT NULL
);
CREATE INDEX order_card_lines_order ON order_card_lines(order_id);

-- One booking per key and store: a repeated card sale answers the first one.
CREATE TABLE card_sale_bookings (
  store_id INTEGER NOT NULL REFERENCES stores(id),
  booking_key TEXT NOT NULL,
  request_hash TEXT NOT NULL,
  order_id INTEGER NOT NULL REFERENCES orders(id),
  PRIMARY KEY (store_id, booking_key)
);
