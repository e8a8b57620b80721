-- The line's figures read every entry of the boards a span cuts (some ten thousand in a month)
-- through the serial's index: it carries the columns they need, so those reads stay in the index
-- and never visit the entries' own pages, scattered over the whole archive. The span's boards
-- likewise carry their home.
DROP INDEX archive_entries_serial;
CREATE INDEX archive_entries_serial ON archive_entries (serial)
  INCLUDE (refers_to, verdict, day, station, operator, time_utc, id);
DROP INDEX archive_boards_spread_last;
CREATE INDEX archive_boards_spread_last ON archive_boards (last_day, first_day)
  INCLUDE (serial, home_day, home_station, home_operator) WHERE spread = 1;
ANALYZE archive_entries;
ANALYZE archive_boards;
