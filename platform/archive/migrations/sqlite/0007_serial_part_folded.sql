-- The server's schema builds its serial's trigram index again at this version; here a part of a
-- serial is found through archive_serials, which needs nothing, and the version stays the
-- server's. The planner's statistics are brought up to date where they are due.
PRAGMA optimize;
