-- The journal's page (newest first), a run's first entry, a board's entries, and the counts'
-- joins from an entry to its failures.
CREATE INDEX archive_entries_newest ON archive_entries (time_utc DESC, id DESC);
CREATE INDEX archive_entries_run_key ON archive_entries (run_key);
CREATE INDEX archive_entries_serial ON archive_entries (serial);
CREATE INDEX archive_channel_failures_entry ON archive_channel_failures (entry_id);
CREATE INDEX archive_tolerance_failures_entry ON archive_tolerance_failures (entry_id);
