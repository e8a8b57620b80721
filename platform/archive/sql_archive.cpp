/*
 * Writes archive entries and reads them back through one ArchiveConnection, choosing the SQL by
 * its dialect where SQLite and PostgreSQL differ. Add wraps Store, which puts the entry row, its
 * document, its failure rows and the kept figures into one transaction, so they are committed or
 * undone together. Page and PageAt build their condition with ArchiveEntryCondition and turn rows
 * into entries with ListedEntry. Find reads one entry the same way and adds its document. Counts
 * and figures are handed to the shared readers, with the same connection.
 */
#include "platform/archive/sql_archive.h"

#include <algorithm>

#include "platform/archive/archive_conditions.h"
#include "platform/archive/document_codec.h"
#include "platform/archive/entry_codec.h"
#include "platform/archive/kept_figures.h"

namespace {

// The listed columns, the run's identity last (jsonb on a server, read as its text).
std::string ListColumns(ArchiveDialect dialect) {
  // The order is a contract with ListedEntry, which reads by position 0 to 15, and with Find,
  // which appends its own two columns at 16 and 17. The names carry no table, so a column of the
  // same name in archive_documents would make Find's join ambiguous.
  return std::string(
             "id, uid, time, serial, operator, station, board, verdict, reasons, failed_channels, "
             "failed_tolerances, run_key, refers_to, files, judgement, ") +
         (dialect == ArchiveDialect::Sqlite ? "run_identity" : "COALESCE(run_identity::text, '')");
}

// Needs a row that begins with the sixteen ListColumns values. Document and ChannelFigures are not
// filled; a caller that wants the document adds it.
ArchiveEntry ListedEntry(const ArchiveRow& row) {
  ArchiveEntry entry;
  entry.Id = ArchiveNumber(row[0]);
  entry.Uid = row[1];
  entry.Time = row[2];
  entry.Serial = row[3];
  entry.Operator = row[4];
  entry.Station = row[5];
  entry.Board = row[6];
  entry.Verdict = row[7];
  entry.Reasons = ArchiveTextsDecoded(row[8]);
  entry.FailedChannels = ArchiveNumbersDecoded(row[9]);
  entry.FailedTolerances = ArchiveTextsDecoded(row[10]);
  entry.RunKey = row[11];
  entry.RefersTo = ArchiveNumber(row[12]);
  entry.Files = ArchiveTextsDecoded(row[13]);
  entry.Judgement = row[14];
  entry.Identity = row[15];
  return entry;
}

// The document without its indentation: on SQLite compressed, on a server as jsonb (which keeps
// what is not JSON as a JSON string, given back as the text it was).
bool StoreDocument(ArchiveConnection& c, int64_t id, const std::string& document, std::string& error) {
  if (c.Dialect() == ArchiveDialect::Postgresql)
    return c.Exec("INSERT INTO archive_documents (entry_id, document) VALUES (?, archive_document_jsonb(?))",
                  {id, document}, error);
  // Text that cannot be compacted as JSON is bound unchanged as text. Find unpacks only what
  // typeof calls a blob, so such a document comes back as it went in.
  std::string compact;
  if (!ArchiveJsonCompacted(document, compact))
    return c.Exec("INSERT INTO archive_documents (entry_id, document) VALUES (?, ?)", {id, document}, error);
  // Bytes makes the connection bind a blob, and that storage type is the only mark by which Find
  // knows the document is packed.
  return c.Exec("INSERT INTO archive_documents (entry_id, document) VALUES (?, ?)",
                {id, ArchiveValue::Bytes(ArchiveDocumentPacked(compact))}, error);
}

}  // namespace

SqlArchive::SqlArchive(std::unique_ptr<ArchiveConnection> connection) : connection_(std::move(connection)) {}

ArchiveWrite SqlArchive::Add(ArchiveEntry& entry, std::string& error) {
  if (Store(entry, error)) return ArchiveWrite::Stored;
  error = "Запись в архив " + Where() + " не удалась: " + error;
  return ArchiveWrite::Failed;
}

// Id and RefersTo are assigned only on the paths that return true. An entry whose Uid is already
// stored counts as success and takes the stored row's numbers, so sending it again adds nothing,
// to the kept sums either.
bool SqlArchive::Store(ArchiveEntry& entry, std::string& error) {
  // Checked before Begin, so a refused entry takes no lock and leaves nothing to roll back.
  if (std::string fault = ArchiveEntryFault(entry); !fault.empty()) {
    error = fault;
    return false;
  }
  int64_t time_utc = 0;
  ArchiveTimeSeconds(entry.Time, time_utc);
  ArchiveConnection& c = *connection_;
  if (!c.Begin(error)) return false;
  std::vector<ArchiveRow> rows;
  // Rollback keeps its own error text apart, so the reason of the statement that failed still
  // reaches the caller.
  auto fail = [&] {
    c.Rollback();
    return false;
  };
  if (!c.Query("SELECT id, refers_to FROM archive_entries WHERE uid = ?", {entry.Uid}, rows, error))
    return fail();
  if (!rows.empty()) {  // sent before, e.g. from the spool by a process that died before forgetting it
    // Nothing has been written yet; this only ends the transaction and frees its lock. The rows
    // are copies and stay readable afterwards.
    c.Rollback();
    entry.Id = ArchiveNumber(rows[0][0]);
    entry.RefersTo = ArchiveNumber(rows[0][1]);
    return true;
  }
  int64_t refers_to = 0;
  // An entry refers to the earliest one with its run key: with 12 and 40 stored under the key, the
  // next gets 12, not 40. With none stored, MIN gives one row holding NULL, which arrives as empty
  // text and reads as 0. Entries without a key skip this, or they would all refer to one another.
  if (!entry.RunKey.empty()) {
    if (!c.Query("SELECT MIN(id) FROM archive_entries WHERE run_key = ?", {entry.RunKey}, rows, error))
      return fail();
    if (!rows.empty()) refers_to = ArchiveNumber(rows[0][0]);
  }
  // On SQLite, Begin already holds the write lock, so nobody can store the Uid after the lookup
  // above. On a server two transactions can both pass that lookup; the later insert then waits for
  // the other, does nothing and returns no id.
  if (!c.Query("INSERT INTO archive_entries (uid, time, time_utc, day, serial, operator, station, board, "
               "verdict, reasons, failed_channels, failed_tolerances, run_key, refers_to, files, judgement, "
               "run_identity) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, " +
                   std::string(c.Dialect() == ArchiveDialect::Sqlite ? "?" : "archive_identity_jsonb(?)") +
                   ") ON CONFLICT (uid) DO NOTHING RETURNING id",
               {entry.Uid, entry.Time, time_utc, entry.Time.substr(0, 10), entry.Serial, entry.Operator,
                entry.Station, entry.Board, entry.Verdict, ArchiveTextsEncoded(entry.Reasons),
                ArchiveNumbersEncoded(entry.FailedChannels), ArchiveTextsEncoded(entry.FailedTolerances),
                entry.RunKey, refers_to, ArchiveTextsEncoded(entry.Files), entry.Judgement, entry.Identity},
               rows, error))
    return fail();
  if (rows.empty()) {  // another process stored the same entry a moment ago
    // The rollback comes first, so the lookup runs as a statement of its own and sees what the
    // other process committed. No transaction is open after it, hence the plain return instead of
    // fail().
    c.Rollback();
    if (!c.Query("SELECT id, refers_to FROM archive_entries WHERE uid = ?", {entry.Uid}, rows, error) ||
        rows.empty())
      return false;
    entry.Id = ArchiveNumber(rows[0][0]);
    entry.RefersTo = ArchiveNumber(rows[0][1]);
    return true;
  }
  const int64_t id = ArchiveNumber(rows[0][0]);
  if (!StoreDocument(c, id, entry.Document, error)) return fail();
  // An empty list would leave VALUES without a row, which is not valid SQL. Values go in pairs in
  // the order of the marks: channels 3 and 7 of entry 12 are bound as 12, 3, 12, 7.
  if (!entry.FailedChannels.empty()) {
    std::vector<ArchiveValue> params;
    for (int channel : entry.FailedChannels) {
      params.push_back(id);
      params.push_back(int64_t{channel});
    }
    if (!c.Exec("INSERT INTO archive_channel_failures (entry_id, channel) VALUES " +
                    ArchiveMarks(entry.FailedChannels.size(), "(?, ?)"),
                params, error))
      return fail();
  }
  // Must stay inside this transaction: the sums are added to, not recomputed, so a sum committed
  // without its entry, or an entry without its sum, would stay wrong.
  if (!StoreLineFigures(c, id, entry, refers_to, error)) return fail();
  if (!entry.FailedTolerances.empty()) {
    std::vector<ArchiveValue> params;
    for (const std::string& tolerance : entry.FailedTolerances) {
      params.push_back(id);
      params.push_back(tolerance);
    }
    if (!c.Exec("INSERT INTO archive_tolerance_failures (entry_id, tolerance) VALUES " +
                    ArchiveMarks(entry.FailedTolerances.size(), "(?, ?)"),
                params, error))
      return fail();
  }
  if (!ArchiveKeepFigures(c, entry, id, refers_to, error)) return fail();
  // Commit rolls back by itself when it fails, so fail() is not needed here.
  if (!c.Commit(error)) return false;
  // Set only after the commit; earlier, a failed store would leave the entry with an id that no
  // row has.
  entry.Id = id;
  entry.RefersTo = refers_to;
  return true;
}

std::vector<ArchiveEntry> SqlArchive::Page(const ArchiveFilter& filter, int offset, int limit,
                                           std::string& error) {
  // A failure and a page without matches both return an empty list; the cleared error lets the
  // caller tell them apart.
  error.clear();
  ArchiveOffsets offsets;
  if (!ArchiveOffsetsRead(*connection_, offsets, error)) return {};
  std::vector<ArchiveValue> params;
  const std::string where = ArchiveEntryCondition(filter, connection_->Dialect(), offsets, "", params);
  // Marks are filled by position, so these follow the filter's values. Negative numbers become 0
  // because SQLite reads a negative LIMIT as no limit, while PostgreSQL refuses it.
  params.push_back(int64_t{limit < 0 ? 0 : limit});
  params.push_back(int64_t{offset < 0 ? 0 : offset});
  std::vector<ArchiveRow> rows;
  std::vector<ArchiveEntry> entries;
  if (!connection_->Query("SELECT " + ListColumns(connection_->Dialect()) + " FROM archive_entries WHERE " +
                              where + " ORDER BY time_utc DESC, id DESC LIMIT ? OFFSET ?",
                          params, rows, error))
    return entries;
  entries.reserve(rows.size());
  for (const ArchiveRow& row : rows) entries.push_back(ListedEntry(row));
  return entries;
}

// Pages from a known entry instead of an offset, so entries filed meanwhile do not shift the page.
// The key's own entry is left out, and the result is newest first on either side. With (100, 5),
// (100, 6) and (101, 7) stored, key (100, 6) gives (100, 5) on the older side and (101, 7) on the
// other.
std::vector<ArchiveEntry> SqlArchive::PageAt(const ArchiveFilter& filter, const ArchiveKey& key,
                                             ArchiveSide side, int limit, std::string& error) {
  error.clear();
  ArchiveOffsets offsets;
  if (!ArchiveOffsetsRead(*connection_, offsets, error)) return {};
  std::vector<ArchiveValue> params;
  std::string where = ArchiveEntryCondition(filter, connection_->Dialect(), offsets, "", params);
  const bool older = side == ArchiveSide::Older;
  // Id 0 means no key: the older side then starts at the newest entry, the other side at the
  // oldest.
  if (key.Id != 0) {
    int64_t key_utc = 0;
    if (!ArchiveTimeSeconds(key.Time, key_utc)) {
      error = "Неверное место в журнале: " + key.Time;
      return {};
    }
    // One comparison of the pair, which the index of (time_utc, id) answers from the key on.
    where += older ? " AND (time_utc, id) < (?, ?)" : " AND (time_utc, id) > (?, ?)";
    params.push_back(key_utc);
    params.push_back(key.Id);
  }
  params.push_back(int64_t{limit < 0 ? 0 : limit});
  std::vector<ArchiveRow> rows;
  std::vector<ArchiveEntry> entries;
  // Going newer, the order is ascending so that LIMIT keeps the entries next to the key. From id 5
  // with 6 to 9 following in time and a limit of 2, it reads 6 and 7, which the reversal below
  // returns as 7, 6; a descending read would take 9 and 8 and skip the rest.
  if (!connection_->Query(
          "SELECT " + ListColumns(connection_->Dialect()) + " FROM archive_entries WHERE " + where +
              (older ? " ORDER BY time_utc DESC, id DESC" : " ORDER BY time_utc ASC, id ASC") + " LIMIT ?",
          params, rows, error))
    return entries;
  entries.reserve(rows.size());
  for (const ArchiveRow& row : rows) entries.push_back(ListedEntry(row));
  if (!older) std::reverse(entries.begin(), entries.end());
  return entries;
}

int SqlArchive::Count(const ArchiveFilter& filter, std::string& error) {
  return ArchiveCountRead(*connection_, filter, error);
}

// The highest id, not the latest time. An empty archive and a failed query both give 0; only error
// tells them apart.
int64_t SqlArchive::LastFiled(std::string& error) {
  error.clear();
  std::vector<ArchiveRow> rows;
  if (!connection_->Query("SELECT COALESCE(MAX(id), 0) FROM archive_entries", {}, rows, error) ||
      rows.empty())
    return 0;
  return ArchiveNumber(rows[0][0]);
}

ArchiveFigures SqlArchive::Figures(const ArchiveFilter& filter, const ArchiveCounted& counted,
                                   std::string& error) {
  return ArchiveFiguresRead(*connection_, filter, counted, error);
}

bool SqlArchive::GroupFigures(const ArchiveFilter& filter, const ArchiveCounted& counted,
                              ArchiveGroups& groups, std::string& error) {
  return ArchiveGroupFiguresRead(*connection_, filter, counted, groups, error);
}

// Check the result before using entry: it is filled before the document is unpacked, so a damaged
// document gives Failed with the other fields already replaced. When there is no such id, entry is
// left as it was.
ArchiveLookup SqlArchive::Find(int64_t id, ArchiveEntry& entry, std::string& error) {
  std::vector<ArchiveRow> rows;
  const bool lite = connection_->Dialect() == ArchiveDialect::Sqlite;
  // Two columns, the document and its storage type. On a server, a JSON string is taken out of its
  // quotes, so abc returns as abc and not as "abc"; the type there is the constant text, so
  // nothing is unpacked.
  const char* document = lite ? "d.document, typeof(d.document)"
                              : "CASE WHEN jsonb_typeof(d.document) = 'string' THEN d.document #>> '{}' "
                                "ELSE d.document::text END, 'text'";
  // LEFT JOIN, so an entry without a document row is still found, with an empty Document.
  if (!connection_->Query(
          "SELECT " + ListColumns(connection_->Dialect()) + ", " + document +
              " FROM archive_entries LEFT JOIN archive_documents d ON d.entry_id = archive_entries.id "
              "WHERE archive_entries.id = ?",
          {id}, rows, error))
    return ArchiveLookup::Failed;
  if (rows.empty()) {
    error = "В архиве " + Where() + " нет записи " + std::to_string(id) + ".";
    return ArchiveLookup::Absent;
  }
  entry = ListedEntry(rows[0]);
  entry.Document = rows[0][16];
  if (rows[0][17] == "blob" && !ArchiveDocumentUnpacked(rows[0][16], entry.Document)) {
    error = "Документ записи " + std::to_string(id) + " в архиве " + Where() + " повреждён.";
    return ArchiveLookup::Failed;
  }
  return ArchiveLookup::Found;
}
