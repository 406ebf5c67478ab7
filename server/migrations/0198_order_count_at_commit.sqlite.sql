-- One writer at a time: the order count's row is never waited on here, and
-- its triggers stay as they are.
SELECT 1;
