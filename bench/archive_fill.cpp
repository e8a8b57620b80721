/*
 * Fills a bench archive with entries whose fields are computed in SQL from the entry number, so
 * the same n gives the same entries on SQLite and PostgreSQL. The fill sets up the schema, then
 * writes entries, failure rows and documents in one transaction, in that order, since the later
 * statements read the entries back. The failure rows repeat the channel arithmetic of the entries,
 * so a change to one must be made in both. The day helper counts from the same first midnight as
 * the entries' times.
 */
#include "bench/archive_fill.h"

#include <ctime>

#include "platform/archive/archive_url.h"
#include "platform/archive/migrations.h"
#include "records/archive_record.h"

namespace {

// The line's entries 1..n: the source of entry i is i itself, or for a reprint (every twentieth)
// the entry before it; a board failing at entry j is retested at entry j + 12007 (the next day,
// seven stations on, the other operator) and then passes. Each entry's document is the real one
// when documented says so, else a short one.
std::string FillSql(ArchiveDialect dialect) {
  const bool lite = dialect == ArchiveDialect::Sqlite;
  // Both forms take n as their one parameter. SQLite's recursion starts from row 1, so it gives
  // one row even for n = 0, where generate_series gives none.
  const std::string numbers =
      lite ? "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?), "
           : "WITH n(i) AS (SELECT generate_series(1::bigint, CAST(? AS bigint))), ";
  // u is UTC seconds; adding 10800 before formatting as UTC gives the +03:00 wall time, whatever
  // time zone the server is set to.
  const std::string local_time = lite ? "strftime('%Y-%m-%dT%H:%M:%S', u + 10800, 'unixepoch') || '+03:00'"
                                      : "to_char(to_timestamp(u + 10800) AT TIME ZONE 'UTC', "
                                        "'YYYY-MM-DD\"T\"HH24:MI:SS') || '+03:00'";
  const std::string local_day = lite ? "strftime('%Y-%m-%d', u + 10800, 'unixepoch')"
                                     : "to_char(to_timestamp(u + 10800) AT TIME ZONE 'UTC', 'YYYY-MM-DD')";
  const std::string serial = lite ? "'KV' || printf('%08d', board)" : "'KV' || lpad(board::text, 8, '0')";
  const std::string station = lite ? "'st-' || printf('%02d', st)" : "'st-' || lpad(st::text, 2, '0')";
  // Entry 33 fails, as 33 % 33 = 0; entry 12040 (12040 % 33 = 28) is its retest, with board 12040
  // - 12007 = 33. Entry 67 (67 % 20 = 7) reprints 66 and takes its run key, board and verdict from
  // src, three seconds later. Cubing a number from 0 to 999 crowds ch1 towards 0 and keeps it
  // within 0..31: src 66 gives 654, hence channel 8. The last k, 11999, falls 83993 s into the
  // day, so no entry spills into the next one.
  return numbers +
         "s AS (SELECT i, CASE WHEN i % 20 = 7 THEN i - 1 ELSE i END AS src FROM n), "
         "p AS (SELECT i, src, (src - 1) / 12000 AS d, (src - 1) % 12000 AS k, "
         "src % 33 = 28 AND src > 12007 AS retest FROM s), "
         "q AS (SELECT i, src, (k + CASE WHEN retest THEN 7 ELSE 0 END) % 20 AS st, "
         "(k / 6000 + CASE WHEN retest THEN 1 ELSE 0 END) % 2 AS shift, "
         "1767225600 - 10800 + d * 86400 + k * 7 + CASE WHEN src <> i THEN 3 ELSE 0 END AS u, "
         "CASE WHEN retest THEN src - 12007 ELSE src END AS board, "
         "CASE WHEN NOT retest AND src % 33 = 0 THEN 'НЕ ГОДЕН' ELSE 'ГОДЕН' END AS verdict, "
         "(((src * 7919) % 1000) * ((src * 7919) % 1000) * ((src * 7919) % 1000) * 32) / 1000000000 AS ch1, "
         "CASE WHEN (src / 33) % 2 = 0 THEN (src * 31) % 32 ELSE -1 END AS ch2 FROM p) "
         "INSERT INTO archive_entries (id, uid, time, time_utc, day, serial, operator, station, board, "
         "verdict, "
         "reasons, failed_channels, failed_tolerances, run_key, refers_to, files, judgement) " +
         (lite ? "" : "OVERRIDING SYSTEM VALUE ") + "SELECT i, 'bench' || i, " + local_time + ", u, " +
         local_day + ", " + serial + ", 'Оператор ' || (st * 2 + shift), " + station +
         ", 'PCI-1713 BoardID=0', verdict, "
         "CASE WHEN verdict = 'ГОДЕН' THEN '[]' ELSE '[\"канал ' || ch1 || ': Uср. макс.\"]' END, "
         "CASE WHEN verdict = 'ГОДЕН' THEN '[]' WHEN ch2 < 0 THEN '[' || ch1 || ']' "
         "ELSE '[' || ch1 || ',' || ch2 || ']' END, "
         "CASE WHEN verdict = 'ГОДЕН' THEN '[]' WHEN ch2 < 0 THEN '[\"Uср. макс.\"]' "
         "ELSE '[\"Uср. макс.\",\"Uразбр. макс.\"]' END, "
         "'run' || src, CASE WHEN src <> i THEN src ELSE 0 END, '[]', verdict FROM q";
}

// Recomputes src from the id, so a reprint gets its source's channels: entries 66 and 67 both get
// 8 and 30. The second channel and second tolerance share the condition (src / 33) % 2 = 0, as in
// the entry's own lists.
std::vector<std::string> FailureSql() {
  const std::string failed =
      "(SELECT id, CASE WHEN id % 20 = 7 THEN id - 1 ELSE id END AS src FROM archive_entries "
      "WHERE verdict = 'НЕ ГОДЕН') AS f";
  return {
      "INSERT INTO archive_channel_failures (entry_id, channel) SELECT id, "
      "(((src * 7919) % 1000) * ((src * 7919) % 1000) * ((src * 7919) % 1000) * 32) / 1000000000 FROM " +
          failed,
      "INSERT INTO archive_channel_failures (entry_id, channel) SELECT id, (src * 31) % 32 FROM " + failed +
          " WHERE (src / 33) % 2 = 0",
      "INSERT INTO archive_tolerance_failures (entry_id, tolerance) SELECT id, 'Uср. макс.' FROM " + failed,
      "INSERT INTO archive_tolerance_failures (entry_id, tolerance) SELECT id, 'Uразбр. макс.' FROM " +
          failed + " WHERE (src / 33) % 2 = 0"};
}

}  // namespace

// A run's whole result as the program files it: 32 channels with every figure.
RunResult ArchiveBenchResult(const std::string& serial, const std::string& end, bool failed) {
  RunResult r;
  r.Identity = {"PCI-1713 BoardID=0",
                0,
                "comedi 0.7.76",
                false,
                "/dev/comedi0",
                "1.4.2",
                "st-07",
                end,
                end,
                1767225600};
  r.Serial = serial;
  r.Operator = "Оператор 14";
  r.RunKey = NewArchiveUid();
  r.RequestedRateHz = 100000;
  r.AchievedRateHz = 99987.25;
  r.NoticeRateHz = 640;
  r.CyclesStored = 32000;
  r.CycleCapacity = 32000;
  r.Tolerances = {0.17f, 0.25f, 1.5f, 2.75f};
  r.Choices = {true, false, false, true, true, "±5 В"};
  r.Judgement = failed ? "НЕ ГОДЕН" : "ГОДЕН";
  r.Verdict = r.Judgement;
  // A failure changes only the verdict, this reason and channel 3's flag below; the figures are
  // the same as in a good run.
  if (failed) r.Reasons = {"канал 3: Uср. макс."};
  for (int ch = 0; ch < 32; ++ch) {
    ChannelResult c;
    c.Channel = ch;
    c.Measured = true;
    c.Judged = true;
    const float base = 0.15625f * static_cast<float>(ch) - 2.5f;
    c.Expected = base;
    c.Range = "±5 В";
    c.RangeCode = 0;
    c.Average = base + 0.0012345f * static_cast<float>(ch % 7);
    c.Minimum = c.Average - 0.00731f;
    c.Maximum = c.Average + 0.00689f;
    c.SpreadMax = 0.0141f + 0.0001f * static_cast<float>(ch);
    c.SpreadAverage = 0.00712f;
    c.SpreadMin = 0.00113f;
    c.Scale = 1.000213f - 0.0000071f * static_cast<float>(ch);
    c.LastInput = c.Average + 0.00042f;
    // 4096 codes over the 10 V of ±5 В make 409.6 a volt, with 0 V at 2048: channel 0 at -2.5 V
    // gives 1024.
    c.LastCode = 2048.0f + 409.6f * base;
    c.Broken[0] = failed && ch == 3;
    r.Channels.push_back(c);
  }
  r.SelfTestRan = true;
  r.SelfTest = {{"Самотестирование пройдено", false}};
  r.Files = {"/home/tech/Записи/" + serial + ".csv", "/home/tech/Записи/" + serial + ".pdf"};
  return r;
}

// Whatever is not a server URL is taken as an SQLite file path. A URL that does not parse gives
// null with the reason in error, so callers test the result.
std::unique_ptr<ArchiveConnection> ArchiveBenchConnect(const std::string& url, std::string& error) {
  if (!IsServerArchiveUrl(url)) return ArchiveConnection::OpenSqlite(url, 10000, error);
  ArchiveServerAddress address;
  if (!ParseServerArchiveUrl(url, address, error)) return nullptr;
  return ArchiveConnection::OpenServer(address, error);
}

// Entries 1..n at the schema before the kept figures; every share-th with the real document.
bool ArchiveBenchFill(const std::string& url, int64_t n, int64_t share, std::string& error) {
  SetArchiveServerWait(std::chrono::hours(10));  // bulk statements over millions of rows
  auto c = ArchiveBenchConnect(url, error);
  if (!c || !ArchiveMigrate(*c, error, 3)) return false;
  const std::string document =
      Archive_Entry_Of(ArchiveBenchResult("KV00000001", "2026-01-01T10:00:00+03:00", false)).Document;
  const bool lite = c->Dialect() == ArchiveDialect::Sqlite;
  // Has to come before Begin: SQLite cannot switch to WAL inside a transaction.
  if (lite && !c->Exec("PRAGMA journal_mode = WAL", {}, error)) return false;
  // From here each step runs only if those before it succeeded, so a failure never reaches Commit.
  bool ok = c->Begin(error) && c->Exec(FillSql(c->Dialect()), {n}, error);
  for (const std::string& sql : FailureSql()) ok = ok && c->Exec(sql, {}, error);
  // Comparing with 1 % share rather than 1 lets share = 1 match every id (0 = 0); a share of 20
  // matches 1, 21, 41. The real document is one text for all of them, so its serial is not the
  // entry's own.
  ok = ok &&
       c->Exec(
           "INSERT INTO archive_documents (entry_id, document) SELECT id, CASE WHEN id % ? = 1 % ? THEN ? "
           "ELSE '{\"serial\": \"' || serial || '\"}' END FROM archive_entries",
           {share, share, document}, error);
  // Ids given explicitly do not advance the sequence; without this the next Add would be handed id
  // 1 again instead of n + 1.
  if (!lite)
    ok = ok && c->Exec("SELECT setval(pg_get_serial_sequence('archive_entries', 'id'), ?)", {n}, error);
  ok = ok && c->Commit(error);
  SetArchiveServerWait(std::chrono::seconds(10));
  return ok;
}

// False also when the archive cannot be opened or has no such table yet, and the caller then goes
// on to fill it.
bool ArchiveBenchFilled(const std::string& url) {
  std::string error;
  auto c = ArchiveBenchConnect(url, error);
  std::vector<ArchiveRow> rows;
  return c && c->Query("SELECT COUNT(*) FROM archive_entries", {}, rows, error) && !rows.empty() &&
         rows[0][0] != "0";
}

std::string ArchiveBenchDay(int64_t d) {
  // Midnight UTC of 1 January 2026, read back as UTC, so the result equals the day column of the
  // fill: d = 31 gives 2026-02-01.
  const time_t t = 1767225600 + d * 86400;
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", gmtime(&t));
  return text;
}
