-- Every writer tells the line's view that an entry was filed: one notice per inserting statement
-- on the channel kivmar_archive_entries, sent in the writer's own transaction and so delivered
-- at its commit (never for one rolled back). The notice carries nothing: a listener reads the
-- newest entry itself, and the server folds equal notices of one transaction into one.
CREATE FUNCTION archive_entry_filed_notice() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN PERFORM pg_notify('kivmar_archive_entries', ''); RETURN NULL; END $$;
CREATE TRIGGER archive_entries_filed_notice AFTER INSERT ON archive_entries FOR EACH STATEMENT EXECUTE FUNCTION archive_entry_filed_notice();
