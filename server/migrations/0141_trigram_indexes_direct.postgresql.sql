-- A GIN index gathers new entries in a pending list until vacuum merges
-- them, and every search reads that whole list: after a busy day or an
-- import, searches slowed to hundreds of milliseconds. The trigram indexes
-- take each entry at once instead; a sale or a new member costs a little
-- more, a search stays fast.
ALTER INDEX members_name_trgm SET (fastupdate = off);
ALTER INDEX members_mobile_trgm SET (fastupdate = off);
ALTER INDEX members_number_trgm SET (fastupdate = off);
ALTER INDEX orders_number_trgm SET (fastupdate = off);
ALTER INDEX orders_mobile_trgm SET (fastupdate = off);
ALTER INDEX orders_name_trgm SET (fastupdate = off);
SELECT gin_clean_pending_list(c.oid) FROM pg_class c
  WHERE c.relname IN ('members_name_trgm', 'members_mobile_trgm', 'members_number_trgm',
                      'orders_number_trgm', 'orders_mobile_trgm', 'orders_name_trgm');
