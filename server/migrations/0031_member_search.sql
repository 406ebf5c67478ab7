-- Live members only: a search that matches thousands of them (one common
-- surname) counts and pages them from these indexes alone, without reading
-- each member's row.
CREATE INDEX members_live_name ON members(brand_id, name) WHERE deleted_at IS NULL;
CREATE INDEX members_live_mobile ON members(brand_id, mobile) WHERE deleted_at IS NULL;
CREATE INDEX members_live_mobile_rev ON members(brand_id, mobile_rev) WHERE deleted_at IS NULL;
CREATE INDEX members_live_number ON members(brand_id, number) WHERE deleted_at IS NULL;
