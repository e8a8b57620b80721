-- The run's identity kept beside its entry as JSON, so that a journal listing entries by the
-- million never opens their documents: 'null' when the document holds none, and empty where only
-- the program can tell (a compressed document, one that is not a JSON object, one whose escaped
-- keys SQL would compare otherwise).
ALTER TABLE archive_entries ADD COLUMN run_identity TEXT NOT NULL DEFAULT '';
UPDATE archive_entries SET run_identity = COALESCE((
  SELECT CASE
    WHEN json_type(d.document, '$.identity') = 'object' THEN json_extract(d.document, '$.identity')
    WHEN instr(d.document, '"identity"') = 0 THEN 'null'
    ELSE '' END
  FROM archive_documents d
  WHERE d.entry_id = archive_entries.id
    AND CASE WHEN typeof(d.document) <> 'text' OR instr(d.document, '\u') > 0 THEN 0
             WHEN NOT json_valid(d.document) THEN 0
             ELSE json_type(d.document) = 'object' END), '');
