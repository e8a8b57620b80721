-- Each channel's figures kept as sums per day, station and channel, added in each entry's own
-- transaction, so that a span's statistics read a few rows per day however many boards the line
-- tests: counts, sums and sums of squares of the error and the largest spread (in volts and in
-- units of their tolerances), and the counts of the bins of those units.
CREATE TABLE archive_channel_days (
  day TEXT NOT NULL,
  station TEXT NOT NULL,
  channel INTEGER NOT NULL,
  count INTEGER NOT NULL,
  error_sum REAL NOT NULL,
  error_squares REAL NOT NULL,
  error_units_sum REAL NOT NULL,
  error_units_squares REAL NOT NULL,
  spread_sum REAL NOT NULL,
  spread_squares REAL NOT NULL,
  spread_units_sum REAL NOT NULL,
  spread_units_squares REAL NOT NULL,
  PRIMARY KEY (day, station, channel)
) WITHOUT ROWID;
CREATE TABLE archive_channel_bins (
  day TEXT NOT NULL,
  station TEXT NOT NULL,
  channel INTEGER NOT NULL,
  quantity INTEGER NOT NULL,
  bin INTEGER NOT NULL,
  count INTEGER NOT NULL,
  PRIMARY KEY (day, station, channel, quantity, bin)
) WITHOUT ROWID;
-- Each station's newest entry in the journal's order (its instant, then its id), kept as entries
-- are filed, so that the line's view names every station's latest without reading the entries.
CREATE TABLE archive_station_latest (
  station TEXT PRIMARY KEY,
  time_utc INTEGER NOT NULL,
  entry_id INTEGER NOT NULL
);
INSERT INTO archive_station_latest (station, time_utc, entry_id)
  SELECT station, time_utc, id FROM (
    SELECT station, time_utc, id,
           ROW_NUMBER() OVER (PARTITION BY station ORDER BY time_utc DESC, id DESC) AS nth
    FROM archive_entries) AS newest
  WHERE nth = 1;
-- The sums of the entries already filed, from their documents, by the rule the program files new
-- entries by: a real board's first entry of its run (never a reprint) with a counted verdict,
-- outside offset-zero mode, both spread tolerances above zero; of it each channel measured and
-- judged. Error e = average − expected, units u = e / the average-spread tolerance; spread s =
-- the largest spread, units v = s / the largest-spread tolerance; a bin is floor(units · 10)
-- within −21..20. A document that is not JSON text (none the program wrote as text) counts for
-- nothing.
CREATE TEMP TABLE archive_channel_rows AS
  SELECT day, station, channel, e, e / te AS u, s, s / ts AS v FROM (
    SELECT e.day AS day, e.station AS station, json_extract(c.value, '$.index') AS channel,
           json_extract(c.value, '$.average') - json_extract(c.value, '$.expected') AS e,
           json_extract(c.value, '$.spread_max') AS s,
           json_extract(d.document, '$.tolerances.delta_averages') AS te,
           json_extract(d.document, '$.tolerances.deltas') AS ts
    FROM archive_entries e
         JOIN (SELECT entry_id, CASE WHEN typeof(document) = 'text' AND json_valid(document) THEN document
                                     ELSE '{}' END AS document
               FROM archive_documents) d ON d.entry_id = e.id,
         json_each(d.document, '$.channels') c
    WHERE e.refers_to = 0 AND e.verdict IN ('ГОДЕН', 'НЕ ГОДЕН')
      AND json_extract(d.document, '$.format') = 'kivmar-run/1'
      AND json_extract(d.document, '$.identity.simulated') = 0
      AND json_extract(d.document, '$.choices.offset_zero_mode') = 0
      AND json_extract(d.document, '$.tolerances.delta_averages') > 0
      AND json_extract(d.document, '$.tolerances.deltas') > 0
      AND json_extract(c.value, '$.measured') = 1 AND json_extract(c.value, '$.judged') = 1
      AND json_type(c.value, '$.average') IN ('integer', 'real')
      AND json_type(c.value, '$.expected') IN ('integer', 'real')
      AND json_type(c.value, '$.spread_max') IN ('integer', 'real'));
INSERT INTO archive_channel_days (day, station, channel, count, error_sum, error_squares, error_units_sum,
                                  error_units_squares, spread_sum, spread_squares, spread_units_sum,
                                  spread_units_squares)
  SELECT day, station, channel, COUNT(*), SUM(e), SUM(e * e), SUM(u), SUM(u * u), SUM(s), SUM(s * s), SUM(v),
         SUM(v * v)
  FROM archive_channel_rows GROUP BY day, station, channel;
INSERT INTO archive_channel_bins (day, station, channel, quantity, bin, count)
  SELECT day, station, channel, quantity,
         CASE WHEN x >= 20 THEN 20 WHEN x < -20 THEN -21
              ELSE CAST(x AS INTEGER) - (x < CAST(x AS INTEGER)) END AS bin, COUNT(*)
  FROM (SELECT day, station, channel, 0 AS quantity, u * 10 AS x FROM archive_channel_rows
        UNION ALL
        SELECT day, station, channel, 1 AS quantity, v * 10 AS x FROM archive_channel_rows)
  GROUP BY day, station, channel, quantity, bin;
DROP TABLE archive_channel_rows;
