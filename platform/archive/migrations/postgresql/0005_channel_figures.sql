-- Each channel's figures kept as sums per day, station and channel, added in each entry's own
-- transaction, so that a span's statistics read a few rows per day however many boards the line
-- tests: counts, sums and sums of squares of the error and the largest spread (in volts and in
-- units of their tolerances), and the counts of the bins of those units.
CREATE TABLE archive_channel_days (
  day TEXT NOT NULL,
  station TEXT NOT NULL,
  channel INTEGER NOT NULL,
  count BIGINT NOT NULL,
  error_sum DOUBLE PRECISION NOT NULL,
  error_squares DOUBLE PRECISION NOT NULL,
  error_units_sum DOUBLE PRECISION NOT NULL,
  error_units_squares DOUBLE PRECISION NOT NULL,
  spread_sum DOUBLE PRECISION NOT NULL,
  spread_squares DOUBLE PRECISION NOT NULL,
  spread_units_sum DOUBLE PRECISION NOT NULL,
  spread_units_squares DOUBLE PRECISION NOT NULL,
  PRIMARY KEY (day, station, channel)
);
CREATE TABLE archive_channel_bins (
  day TEXT NOT NULL,
  station TEXT NOT NULL,
  channel INTEGER NOT NULL,
  quantity INTEGER NOT NULL,
  bin INTEGER NOT NULL,
  count BIGINT NOT NULL,
  PRIMARY KEY (day, station, channel, quantity, bin)
);
-- Each station's newest entry in the journal's order (its instant, then its id), kept as entries
-- are filed, so that the line's view names every station's latest without reading the entries.
CREATE TABLE archive_station_latest (
  station TEXT PRIMARY KEY,
  time_utc BIGINT NOT NULL,
  entry_id BIGINT NOT NULL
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
-- within −21..20.
-- The documents are jsonb since the version before (a text that was not JSON became a JSON
-- string, which names no format), so each is read as it is stored: parsing it again, in a
-- function the planner calls once per figure it takes, made this upgrade hours long on a line's
-- archive.
CREATE TEMP TABLE archive_channel_rows ON COMMIT DROP AS
  SELECT day, station, channel, e, e / te AS u, s, s / ts AS v FROM (
    SELECT e.day AS day, e.station AS station, (c.value ->> 'index')::integer AS channel,
           (c.value ->> 'average')::float8 - (c.value ->> 'expected')::float8 AS e,
           (c.value ->> 'spread_max')::float8 AS s,
           (d.document -> 'tolerances' ->> 'delta_averages')::float8 AS te,
           (d.document -> 'tolerances' ->> 'deltas')::float8 AS ts
    FROM archive_entries e JOIN archive_documents d ON d.entry_id = e.id
         CROSS JOIN LATERAL jsonb_array_elements(CASE WHEN jsonb_typeof(d.document -> 'channels') = 'array'
                                                      THEN d.document -> 'channels' ELSE '[]'::jsonb END) c
    WHERE e.refers_to = 0 AND e.verdict IN ('ГОДЕН', 'НЕ ГОДЕН')
      AND jsonb_typeof(d.document) = 'object' AND d.document ->> 'format' = 'kivmar-run/1'
      AND d.document -> 'identity' -> 'simulated' = 'false'::jsonb
      AND d.document -> 'choices' -> 'offset_zero_mode' = 'false'::jsonb
      AND jsonb_typeof(d.document -> 'tolerances' -> 'delta_averages') = 'number'
      AND jsonb_typeof(d.document -> 'tolerances' -> 'deltas') = 'number'
      AND c.value -> 'measured' = 'true'::jsonb AND c.value -> 'judged' = 'true'::jsonb
      AND jsonb_typeof(c.value -> 'average') = 'number' AND jsonb_typeof(c.value -> 'expected') = 'number'
      AND jsonb_typeof(c.value -> 'spread_max') = 'number') AS f
  WHERE te > 0 AND ts > 0;
INSERT INTO archive_channel_days (day, station, channel, count, error_sum, error_squares, error_units_sum,
                                  error_units_squares, spread_sum, spread_squares, spread_units_sum,
                                  spread_units_squares)
  SELECT day, station, channel, COUNT(*), SUM(e), SUM(e * e), SUM(u), SUM(u * u), SUM(s), SUM(s * s), SUM(v),
         SUM(v * v)
  FROM archive_channel_rows GROUP BY day, station, channel;
INSERT INTO archive_channel_bins (day, station, channel, quantity, bin, count)
  SELECT day, station, channel, quantity,
         CASE WHEN x >= 20 THEN 20 WHEN x < -20 THEN -21 ELSE floor(x)::integer END AS bin, COUNT(*)
  FROM (SELECT day, station, channel, 0 AS quantity, u * 10 AS x FROM archive_channel_rows
        UNION ALL
        SELECT day, station, channel, 1 AS quantity, v * 10 AS x FROM archive_channel_rows) AS b
  GROUP BY day, station, channel, quantity, bin;
