-- The line's figures read every entry of the boards a span cuts through the serial's index: it
-- carries the columns they need (the row id comes with every index here), so those reads stay in
-- the index and never visit the entries' own pages.
DROP INDEX archive_entries_serial;
CREATE INDEX archive_entries_serial ON archive_entries (serial, refers_to, verdict, day, station, operator,
                                                        time_utc);
PRAGMA optimize;
