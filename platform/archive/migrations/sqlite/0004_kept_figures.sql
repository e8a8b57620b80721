-- The journal's figures kept as they are filed, so that a span of days reads a few rows a day
-- rather than every entry. Every figure counts boards and failures among the entries that are no
-- reprint; which two verdicts count is the reader's, so each board is kept by the order of its
-- verdicts rather than as good or not good.
--
-- A board (a serial) is filed under the day, station and operator of its first stored entry, its
-- home; spread is 1 when its entries lie under more than one day, station or operator (such a
-- board is worked out from its own entries when a filter takes only some of them), 2 when it has
-- more than three verdicts (always worked out from its entries).
CREATE TABLE archive_boards (
  serial TEXT PRIMARY KEY,
  home_day TEXT NOT NULL,
  home_station TEXT NOT NULL,
  home_operator TEXT NOT NULL,
  first_day TEXT NOT NULL,
  last_day TEXT NOT NULL,
  spread INTEGER NOT NULL
);
CREATE INDEX archive_boards_spread_last ON archive_boards (last_day, first_day) WHERE spread = 1;
CREATE INDEX archive_boards_spread_first ON archive_boards (first_day, last_day) WHERE spread = 1;
CREATE INDEX archive_boards_irregular ON archive_boards (serial) WHERE spread = 2;
CREATE INDEX archive_boards_spread_home ON archive_boards (home_station, home_operator, home_day) WHERE spread = 1;
-- The other days, stations and operators of a board whose entries lie under more than its home.
CREATE TABLE archive_board_places (
  day TEXT NOT NULL,
  station TEXT NOT NULL,
  operator TEXT NOT NULL,
  serial TEXT NOT NULL,
  PRIMARY KEY (day, station, operator, serial)
);
-- Each verdict of a board: its first and its latest entry in the journal's order.
CREATE TABLE archive_board_verdicts (
  serial TEXT NOT NULL,
  verdict TEXT NOT NULL,
  first_utc INTEGER NOT NULL,
  first_id INTEGER NOT NULL,
  last_utc INTEGER NOT NULL,
  last_id INTEGER NOT NULL,
  PRIMARY KEY (serial, verdict)
);
-- Boards by home and by the order of their verdicts: first_order lists a board's verdicts by
-- their first entries, last_order by their latest entries, latest first, separated by char(31).
-- A reader's first counted verdict is the first of first_order it counts, its latest the first
-- of last_order.
CREATE TABLE archive_day_boards (
  day TEXT NOT NULL,
  station TEXT NOT NULL,
  operator TEXT NOT NULL,
  first_order TEXT NOT NULL,
  last_order TEXT NOT NULL,
  boards INTEGER NOT NULL,
  PRIMARY KEY (day, station, operator, first_order, last_order)
);
-- Every entry, reprints too, for the journal's count.
CREATE TABLE archive_day_entries (
  day TEXT NOT NULL,
  station TEXT NOT NULL,
  operator TEXT NOT NULL,
  verdict TEXT NOT NULL,
  entries INTEGER NOT NULL,
  PRIMARY KEY (day, station, operator, verdict)
);
-- The failures of the entries that are no reprint.
CREATE TABLE archive_day_channels (
  day TEXT NOT NULL,
  station TEXT NOT NULL,
  operator TEXT NOT NULL,
  verdict TEXT NOT NULL,
  channel INTEGER NOT NULL,
  failures INTEGER NOT NULL,
  PRIMARY KEY (day, station, operator, verdict, channel)
);
CREATE TABLE archive_day_tolerances (
  day TEXT NOT NULL,
  station TEXT NOT NULL,
  operator TEXT NOT NULL,
  verdict TEXT NOT NULL,
  tolerance TEXT NOT NULL,
  failures INTEGER NOT NULL,
  PRIMARY KEY (day, station, operator, verdict, tolerance)
);
-- The offsets from UTC the entries' times carry, so that a day of the journal is one range of
-- time_utc however many time zones the line's stations keep.
CREATE TABLE archive_time_offsets (offset_s INTEGER PRIMARY KEY);
-- The serial's three-letter pieces, so that a part of a serial is found without reading every
-- entry; the row is the entry's id.
CREATE VIRTUAL TABLE archive_serials USING fts5(serial, content = '', tokenize = 'trigram case_sensitive 1');

INSERT INTO archive_time_offsets (offset_s)
  SELECT DISTINCT CAST(strftime('%s', substr(time, 1, 19)) AS INTEGER) - time_utc FROM archive_entries;
INSERT INTO archive_serials (rowid, serial) SELECT id, serial FROM archive_entries;
INSERT INTO archive_board_verdicts (serial, verdict, first_utc, first_id, last_utc, last_id)
  SELECT serial, verdict, time_utc, id, last_utc, last_id FROM (
    SELECT serial, verdict, time_utc, id,
           FIRST_VALUE(time_utc) OVER latest AS last_utc, FIRST_VALUE(id) OVER latest AS last_id,
           ROW_NUMBER() OVER earliest AS nth
    FROM archive_entries WHERE refers_to = 0
    WINDOW earliest AS (PARTITION BY serial, verdict ORDER BY time_utc, id),
           latest AS (PARTITION BY serial, verdict ORDER BY time_utc DESC, id DESC)) AS ranked
  WHERE nth = 1;
INSERT INTO archive_boards (serial, home_day, home_station, home_operator, first_day, last_day, spread)
  SELECT e.serial, e.day, e.station, e.operator, b.first_day, b.last_day, b.spread FROM (
    SELECT serial, MIN(id) AS home_id, MIN(day) AS first_day, MAX(day) AS last_day,
           CASE WHEN COUNT(DISTINCT verdict) > 3 THEN 2
                WHEN MIN(day) <> MAX(day) OR MIN(station) <> MAX(station) OR MIN(operator) <> MAX(operator) THEN 1
                ELSE 0 END AS spread
    FROM archive_entries WHERE refers_to = 0 GROUP BY serial) AS b
  JOIN archive_entries e ON e.id = b.home_id;
INSERT INTO archive_board_places (day, station, operator, serial)
  SELECT DISTINCT e.day, e.station, e.operator, e.serial
  FROM archive_entries e JOIN archive_boards b ON b.serial = e.serial
  WHERE e.refers_to = 0 AND b.spread = 1
    AND (e.day <> b.home_day OR e.station <> b.home_station OR e.operator <> b.home_operator);
INSERT INTO archive_day_boards (day, station, operator, first_order, last_order, boards)
  SELECT b.home_day, b.home_station, b.home_operator, o.first_order, o.last_order, COUNT(*)
  FROM archive_boards b JOIN (
    SELECT serial,
           MAX(CASE WHEN by_first = 1 THEN verdict END) ||
             COALESCE(char(31) || MAX(CASE WHEN by_first = 2 THEN verdict END), '') ||
             COALESCE(char(31) || MAX(CASE WHEN by_first = 3 THEN verdict END), '') AS first_order,
           MAX(CASE WHEN by_last = 1 THEN verdict END) ||
             COALESCE(char(31) || MAX(CASE WHEN by_last = 2 THEN verdict END), '') ||
             COALESCE(char(31) || MAX(CASE WHEN by_last = 3 THEN verdict END), '') AS last_order
    FROM (SELECT serial, verdict,
                 ROW_NUMBER() OVER (PARTITION BY serial ORDER BY first_utc, first_id) AS by_first,
                 ROW_NUMBER() OVER (PARTITION BY serial ORDER BY last_utc DESC, last_id DESC) AS by_last
          FROM archive_board_verdicts) AS ranked
    GROUP BY serial) AS o ON o.serial = b.serial
  WHERE b.spread < 2
  GROUP BY b.home_day, b.home_station, b.home_operator, o.first_order, o.last_order;
INSERT INTO archive_day_entries (day, station, operator, verdict, entries)
  SELECT day, station, operator, verdict, COUNT(*) FROM archive_entries GROUP BY day, station, operator, verdict;
INSERT INTO archive_day_channels (day, station, operator, verdict, channel, failures)
  SELECT e.day, e.station, e.operator, e.verdict, f.channel, COUNT(*)
  FROM archive_channel_failures f JOIN archive_entries e ON e.id = f.entry_id WHERE e.refers_to = 0
  GROUP BY e.day, e.station, e.operator, e.verdict, f.channel;
INSERT INTO archive_day_tolerances (day, station, operator, verdict, tolerance, failures)
  SELECT e.day, e.station, e.operator, e.verdict, f.tolerance, COUNT(*)
  FROM archive_tolerance_failures f JOIN archive_entries e ON e.id = f.entry_id WHERE e.refers_to = 0
  GROUP BY e.day, e.station, e.operator, e.verdict, f.tolerance;
-- Documents without the writer's indentation (each number and string as it was written); the
-- program compresses the documents it files from now on.
UPDATE archive_documents SET document = json(document) WHERE typeof(document) = 'text' AND json_valid(document);
