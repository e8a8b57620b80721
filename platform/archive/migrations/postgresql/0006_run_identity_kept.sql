-- The run's identity kept beside its entry as JSON, so that a journal listing entries by the
-- million never opens their documents: a JSON null when the document holds none, and no value
-- where only the program can tell (a document kept as the text it was, not being JSON).
CREATE FUNCTION archive_identity_jsonb(identity TEXT) RETURNS jsonb LANGUAGE plpgsql IMMUTABLE AS $$ BEGIN RETURN CASE WHEN identity = '' THEN NULL ELSE CAST(identity AS jsonb) END; EXCEPTION WHEN others THEN RETURN NULL; END $$;
ALTER TABLE archive_entries ADD COLUMN run_identity jsonb;
UPDATE archive_entries SET run_identity =
  CASE WHEN jsonb_typeof(d.document->'identity') = 'object' THEN d.document->'identity' ELSE 'null'::jsonb END
  FROM archive_documents d
  WHERE d.entry_id = archive_entries.id AND jsonb_typeof(d.document) = 'object';
ANALYZE archive_entries;
