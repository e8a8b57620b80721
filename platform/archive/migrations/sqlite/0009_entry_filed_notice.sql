-- The server's schema tells its listeners of each entry filed at this version; a file has no
-- listeners (the line's view asks it for its newest entry instead), and the version stays the
-- server's.
PRAGMA optimize;
