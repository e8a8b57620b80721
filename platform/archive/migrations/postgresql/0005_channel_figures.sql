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
