-- The trigram index of the serial over the serial in lower case, as its trigrams fold it anyway:
-- on the bare column the index answers a serial's equality too, and the planner, costing it as
-- a few rows, took it for each board it looks up by its whole serial, reading there the long
-- lists of the trigrams every serial of the line shares (seconds over a month's boards at a
-- million entries) rather than the serial's own index.
DROP INDEX archive_entries_serial_part;
CREATE INDEX archive_entries_serial_part ON archive_entries USING gin (lower(serial) gin_trgm_ops);
ANALYZE archive_entries;
