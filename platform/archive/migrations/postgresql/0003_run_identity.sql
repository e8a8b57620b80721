-- What the figures alone judged, kept beside the verdict: a simulated run's verdict is ИМИТАЦИЯ
-- whatever its figures say. Older entries take it from their documents.
ALTER TABLE archive_entries ADD COLUMN judgement TEXT NOT NULL DEFAULT '';
UPDATE archive_entries SET judgement = COALESCE((
  SELECT CASE
    WHEN d.document LIKE '%' || chr(10) || '  "judgement": "НЕ ГОДЕН"%' THEN 'НЕ ГОДЕН'
    WHEN d.document LIKE '%' || chr(10) || '  "judgement": "ГОДЕН"%' THEN 'ГОДЕН'
    ELSE '' END
  FROM archive_documents d WHERE d.entry_id = archive_entries.id), '');
-- Older run keys were the station, the end second and a run counter that starts at 1 in every
-- process, so two runs of one station ending in the same second shared a key and the later was
-- filed as a reprint of the earlier. A reprint is the same result printed again: its document
-- is the run's own apart from the serial and operator typed for it, the self-test added after
-- the run and the files written. Each linked entry is linked again to the first entry of its key
-- whose document agrees with it there, or to none; no entry is removed.
CREATE TEMP TABLE archive_run_bodies AS
  SELECT e.id AS id, e.run_key AS run_key,
         substr(d.document, 1, strpos(d.document, chr(10) || '  "serial": ')) ||
         substr(d.document, strpos(d.document, chr(10) || '  "rates": '),
                strpos(d.document, chr(10) || '  "self_test": ') - strpos(d.document, chr(10) || '  "rates": ')) AS body
  FROM archive_entries e JOIN archive_documents d ON d.entry_id = e.id
  WHERE e.run_key IN (SELECT run_key FROM archive_entries WHERE refers_to <> 0)
    AND strpos(d.document, chr(10) || '  "serial": ') > 0
    AND strpos(d.document, chr(10) || '  "rates": ') > strpos(d.document, chr(10) || '  "serial": ')
    AND strpos(d.document, chr(10) || '  "self_test": ') > strpos(d.document, chr(10) || '  "rates": ');
CREATE INDEX archive_run_bodies_key ON archive_run_bodies (run_key, id);
UPDATE archive_entries SET refers_to = COALESCE((
  SELECT MIN(o.id) FROM archive_run_bodies o JOIN archive_run_bodies m
    ON o.run_key = m.run_key AND o.body = m.body AND o.id < m.id
  WHERE m.id = archive_entries.id), 0)
  WHERE refers_to <> 0;
DROP TABLE archive_run_bodies;
