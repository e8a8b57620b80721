-- The entries, one row each, never changed. Each entry's whole document lives apart, so that
-- the journal's searches read narrow rows; the failed channels and tolerances of each entry are
-- rows of their own, so that the journal's counts are plain aggregates.
CREATE TABLE archive_entries (
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  uid TEXT NOT NULL UNIQUE,
  time TEXT NOT NULL,
  time_utc BIGINT NOT NULL,
  day TEXT NOT NULL,
  serial TEXT NOT NULL,
  operator TEXT NOT NULL,
  station TEXT NOT NULL,
  board TEXT NOT NULL,
  verdict TEXT NOT NULL,
  reasons TEXT NOT NULL,
  failed_channels TEXT NOT NULL,
  failed_tolerances TEXT NOT NULL,
  run_key TEXT NOT NULL,
  refers_to BIGINT NOT NULL DEFAULT 0,
  files TEXT NOT NULL
);
CREATE TABLE archive_documents (
  entry_id BIGINT PRIMARY KEY REFERENCES archive_entries(id),
  document TEXT NOT NULL
);
CREATE TABLE archive_channel_failures (
  entry_id BIGINT NOT NULL REFERENCES archive_entries(id),
  channel INTEGER NOT NULL
);
CREATE TABLE archive_tolerance_failures (
  entry_id BIGINT NOT NULL REFERENCES archive_entries(id),
  tolerance TEXT NOT NULL
);
