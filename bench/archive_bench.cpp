// The archive at the size of a line's years: 1 000 000 entries in an SQLite file and 10 000 000 on
// a local PostgreSQL server started the way the tests start theirs (fsync on, default settings),
// filled as a line of 20 stations files them: 12 000 entries a day, 3 % НЕ ГОДЕН with failing
// channels skewed to the first ones, each failed board retested the next day at another station
// and by another operator, 5 % reprints. The entries go in by bulk SQL at the schema before the
// kept figures, so the upgrade's own SQL builds them; every question then goes through the
// archive's interface. Prints one figure a line, `archive_<back end>_<name> <value>`.
//
//   archive_bench [--entries N] [--sqlite-only | --postgresql-only]
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive/archive.h"
#include "platform/archive/archive_url.h"
#include "platform/archive/migrations.h"
#include "platform/archive/sql_connection.h"
#include "records/archive_record.h"
#include "tests/support/pg_test_server.h"

namespace {

constexpr int64_t kPerDay = 12000;
constexpr int64_t kDocumentedEntries = 20000;  // the fully documented set: bytes per entry
constexpr int64_t kJournalEntries = 1000000;   // --journal --json over the big archive lists this many
const ArchiveCounted kCounted{"ГОДЕН", "НЕ ГОДЕН"};

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// The median of a question asked a few times (the first answer included).
double MedianMs(int times, const std::function<void()>& question) {
  std::vector<double> ms;
  for (int i = 0; i < times; ++i) {
    const auto start = Clock::now();
    question();
    ms.push_back(Ms(start));
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// A run's whole result as the program files it: 32 channels with every figure.
RunResult RealisticResult(const std::string& serial, const std::string& end, bool failed) {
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
    c.LastCode = 2048.0f + 409.6f * base;
    c.Broken[0] = failed && ch == 3;
    r.Channels.push_back(c);
  }
  r.SelfTestRan = true;
  r.SelfTest = {{"Самотестирование пройдено", false}};
  r.Files = {"/home/tech/Записи/" + serial + ".csv", "/home/tech/Записи/" + serial + ".pdf"};
  return r;
}

// The line's entries 1..n: the source of entry i is i itself, or for a reprint (every twentieth)
// the entry before it; a board failing at entry j is retested at entry j + 12007 (the next day,
// seven stations on, the other operator) and then passes. Each entry's document is the real one
// when documented says so, else a short one.
std::string FillSql(ArchiveDialect dialect) {
  const bool lite = dialect == ArchiveDialect::Sqlite;
  const std::string numbers =
      lite ? "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?), "
           : "WITH n(i) AS (SELECT generate_series(1::bigint, CAST(? AS bigint))), ";
  const std::string local_time = lite ? "strftime('%Y-%m-%dT%H:%M:%S', u + 10800, 'unixepoch') || '+03:00'"
                                      : "to_char(to_timestamp(u + 10800) AT TIME ZONE 'UTC', "
                                        "'YYYY-MM-DD\"T\"HH24:MI:SS') || '+03:00'";
  const std::string local_day = lite ? "strftime('%Y-%m-%d', u + 10800, 'unixepoch')"
                                     : "to_char(to_timestamp(u + 10800) AT TIME ZONE 'UTC', 'YYYY-MM-DD')";
  const std::string serial = lite ? "'KV' || printf('%08d', board)" : "'KV' || lpad(board::text, 8, '0')";
  const std::string station = lite ? "'st-' || printf('%02d', st)" : "'st-' || lpad(st::text, 2, '0')";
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

struct Place {
  std::string name;  // "sqlite", "postgresql"
  std::string url;   // the big archive
  std::string documented_url;
  std::string empty_url;  // an archive with no entry: what the schema alone takes
  std::string spool;
  int64_t entries = 0;
};

std::unique_ptr<ArchiveConnection> Connect(const std::string& url, std::string& error) {
  if (!IsServerArchiveUrl(url)) return ArchiveConnection::OpenSqlite(url, 10000, error);
  ArchiveServerAddress address;
  if (!ParseServerArchiveUrl(url, address, error)) return nullptr;
  return ArchiveConnection::OpenServer(address, error);
}

// Entries 1..n at the schema before the kept figures; every share-th with the real document.
bool Fill(const std::string& url, int64_t n, int64_t share, std::string& error) {
  SetArchiveServerWait(std::chrono::hours(10));  // bulk statements over millions of rows
  auto c = Connect(url, error);
  if (!c || !ArchiveMigrate(*c, error, 3)) return false;
  const std::string document =
      Archive_Entry_Of(RealisticResult("KV00000001", "2026-01-01T10:00:00+03:00", false)).Document;
  const bool lite = c->Dialect() == ArchiveDialect::Sqlite;
  if (lite && !c->Exec("PRAGMA journal_mode = WAL", {}, error)) return false;
  bool ok = c->Begin(error) && c->Exec(FillSql(c->Dialect()), {n}, error);
  for (const std::string& sql : FailureSql()) ok = ok && c->Exec(sql, {}, error);
  ok = ok &&
       c->Exec(
           "INSERT INTO archive_documents (entry_id, document) SELECT id, CASE WHEN id % ? = 1 % ? THEN ? "
           "ELSE '{\"serial\": \"' || serial || '\"}' END FROM archive_entries",
           {share, share, document}, error);
  if (!lite)
    ok = ok && c->Exec("SELECT setval(pg_get_serial_sequence('archive_entries', 'id'), ?)", {n}, error);
  ok = ok && c->Commit(error);
  SetArchiveServerWait(std::chrono::seconds(10));
  return ok;
}

// The database's bytes on disk.
int64_t DiskBytes(const std::string& url) {
  std::string error;
  auto c = Connect(url, error);
  if (!c) return -1;
  std::vector<ArchiveRow> rows;
  if (c->Dialect() == ArchiveDialect::Postgresql) {
    if (!c->Query("SELECT pg_database_size(current_database())", {}, rows, error) || rows.empty()) return -1;
    return ArchiveNumber(rows[0][0]);
  }
  c->Query("PRAGMA wal_checkpoint(TRUNCATE)", {}, rows, error);
  int64_t bytes = 0;
  for (const char* tail : {"", "-wal"}) {
    struct stat st {};
    if (stat((url + tail).c_str(), &st) == 0) bytes += st.st_size;
  }
  return bytes;
}

void Print(const Place& place, const char* name, double value) {
  std::printf("archive_%s_%s %.3f\n", place.name.c_str(), name, value);
  std::fflush(stdout);
}

ArchiveEntry NewEntry(int n, const std::string& station) {
  const std::string serial = "KV9" + std::to_string(10000000 + n);
  ArchiveEntry entry = Archive_Entry_Of(RealisticResult(serial, "2026-12-30T10:00:00+03:00", n % 33 == 0));
  entry.Uid = NewArchiveUid();
  entry.Station = station;
  return entry;
}

// Eight stations filing at once, each its own process: the time of each entry, in ms.
std::vector<double> EightWriters(const Place& place, int each) {
  int out[2];
  if (pipe(out) != 0) return {};
  std::vector<pid_t> pids;
  for (int who = 0; who < 8; ++who) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(out[0]);
      std::string error;
      auto archive = OpenArchive(place.url, place.spool, error);
      for (int i = 0; archive && i < each; ++i) {
        ArchiveEntry entry = NewEntry(100000 + who * 1000 + i, "st-w" + std::to_string(who));
        const auto start = Clock::now();
        const bool stored = archive->Add(entry, error) == ArchiveWrite::Stored;
        double ms = stored ? Ms(start) : -1;
        if (write(out[1], &ms, sizeof ms) != sizeof ms) break;
      }
      _exit(0);
    }
    pids.push_back(pid);
  }
  close(out[1]);
  std::vector<double> ms;
  double one = 0;
  while (read(out[0], &one, sizeof one) == sizeof one) ms.push_back(one);
  close(out[0]);
  for (pid_t pid : pids) waitpid(pid, nullptr, 0);
  return ms;
}

// The program's own `--journal --json --limit N` over the archive, its output thrown away: seconds
// and the most it held resident, in MB.
bool Journal(const std::string& program, const std::string& url, int64_t limit, double& seconds,
             double& rss_mb) {
  const std::string limit_text = std::to_string(limit);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::FILE* sink = std::freopen("/dev/null", "w", stdout);
    (void)sink;
    execl(program.c_str(), program.c_str(), "--journal", "--json", "--limit", limit_text.c_str(), "--archive",
          url.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return false;
  seconds = Ms(start) / 1000.0;
  rss_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Measure(Place& place, const std::string& program) {
  std::string error;
  // The upgrade builds the kept figures over every entry: the first opening after a fill.
  auto start = Clock::now();
  auto archive = OpenArchive(place.url, place.spool, error);
  if (!archive) {
    std::fprintf(stderr, "%s: %s\n", place.name.c_str(), error.c_str());
    return;
  }
  Print(place, "upgrade_s", Ms(start) / 1000.0);
  {
    SetArchiveServerWait(std::chrono::hours(1));
    auto maintenance = Connect(place.url, error);
    SetArchiveServerWait(std::chrono::seconds(10));
    if (maintenance) {
      // As the server's own autovacuum would have it after a day: statistics and the visibility map.
      const bool lite = maintenance->Dialect() == ArchiveDialect::Sqlite;
      maintenance->Exec(lite ? "ANALYZE"
                             : "VACUUM ANALYZE archive_entries, archive_documents, archive_boards, "
                               "archive_board_verdicts, archive_day_boards, archive_day_entries, "
                               "archive_day_channels, archive_day_tolerances, archive_channel_failures, "
                               "archive_tolerance_failures",
                        {}, error);
    }
  }
  const int64_t days = (place.entries + kPerDay - 1) / kPerDay;
  auto day_of = [](int64_t d) {
    const time_t t = 1767225600 + d * 86400;
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", gmtime(&t));
    return std::string(text);
  };
  const std::string last_day = day_of(days - 1);
  bool wrong = false;
  auto check = [&](bool good, const char* what) {
    if (!good) {
      std::fprintf(stderr, "%s: %s: %s\n", place.name.c_str(), what, error.c_str());
      wrong = true;
    }
  };
  Print(place, "open_ms", MedianMs(5, [&] {
          auto page = archive->PageAt({}, {}, ArchiveSide::Older, 50, error);
          ArchiveFigures figures = archive->Figures({}, kCounted, error);
          int count = archive->Count({}, error);
          check(page.size() == 50 && figures.Boards > 0 && count == place.entries,
                ("opening: " + std::to_string(page.size()) + " listed, " + std::to_string(count) + " counted")
                    .c_str());
        }));
  ArchiveFigures all;
  Print(place, "figures_all_ms", MedianMs(5, [&] { all = archive->Figures({}, kCounted, error); }));
  std::fprintf(stderr, "%s: %d boards, %d good, %d not good, first pass %.2f %%\n", place.name.c_str(),
               all.Boards, all.Good, all.NotGood, all.FirstPassYieldPercent);
  ArchiveFilter month;
  month.Since = day_of(std::max<int64_t>(0, days - 30));
  month.Until = last_day;
  Print(place, "figures_month_ms",
        MedianMs(5, [&] { check(archive->Figures(month, kCounted, error).Boards > 0, "month"); }));
  ArchiveFilter day;
  day.Since = day.Until = day_of(days / 2);
  Print(place, "day_page_ms", MedianMs(5, [&] {
          check(archive->PageAt(day, {}, ArchiveSide::Older, 50, error).size() == 50, "day page");
        }));
  // A place in the middle of the journal, as a page gave it, both ways.
  std::vector<ArchiveEntry> middle = archive->Page({}, static_cast<int>(place.entries / 2), 1, error);
  check(middle.size() == 1, "middle");
  if (!middle.empty()) {
    const ArchiveKey key{middle[0].Time, middle[0].Id};
    int side = 0;
    Print(place, "key_page_ms", MedianMs(6, [&] {
            auto page =
                archive->PageAt({}, key, side++ % 2 ? ArchiveSide::Newer : ArchiveSide::Older, 50, error);
            check(page.size() == 50, "page by key");
          }));
  }
  // A serial of varied digits, as most are, and one of a digit repeated, whose few distinct
  // trigrams narrow the search least.
  auto serial_of = [](int64_t board) {
    const std::string digits = std::to_string(board);
    return "KV" + std::string(8 - digits.size(), '0') + digits;
  };
  ArchiveFilter whole, repeating;
  whole.SerialPart = serial_of(place.entries * 37 / 89);
  repeating.SerialPart = serial_of(place.entries / 3);
  Print(place, "serial_whole_ms", MedianMs(5, [&] {
          check(!archive->PageAt(whole, {}, ArchiveSide::Older, 50, error).empty(), "whole serial");
        }));
  Print(place, "serial_whole_repeating_ms", MedianMs(5, [&] {
          check(!archive->PageAt(repeating, {}, ArchiveSide::Older, 50, error).empty(), "whole serial");
        }));
  ArchiveFilter part;
  part.SerialPart = whole.SerialPart.substr(whole.SerialPart.size() - 5);
  Print(place, "serial_part_ms", MedianMs(5, [&] {
          check(!archive->PageAt(part, {}, ArchiveSide::Older, 50, error).empty(), "part of a serial");
        }));
  std::vector<double> adds;
  for (int i = 0; i < 40; ++i) {
    ArchiveEntry entry = NewEntry(i, "st-07");
    start = Clock::now();
    check(archive->Add(entry, error) == ArchiveWrite::Stored, "add");
    adds.push_back(Ms(start));
  }
  std::sort(adds.begin(), adds.end());
  Print(place, "add_ms", adds[adds.size() / 2]);
  archive.reset();
  std::vector<double> eight = EightWriters(place, 25);
  std::sort(eight.begin(), eight.end());
  check(eight.size() == 200 && eight.front() >= 0, "eight writers");
  if (!eight.empty()) {
    Print(place, "add8_ms", eight[eight.size() / 2]);
    Print(place, "add8_max_ms", eight.back());
  }
  Print(place, "disk_mb", static_cast<double>(DiskBytes(place.url)) / 1e6);

  // The fully documented set: what one entry costs on disk.
  // Filed entry by entry, as stations file them, so each document is kept as the archive keeps
  // a new one.
  const int64_t documented_entries = std::min(kDocumentedEntries, place.entries);
  {
    auto empty = OpenArchive(place.empty_url, place.spool, error);
    auto documented = OpenArchive(place.documented_url, place.spool, error);
    check(empty != nullptr && documented != nullptr, "documented set");
    for (int64_t i = 0; documented && i < documented_entries; ++i) {
      ArchiveEntry entry = NewEntry(static_cast<int>(i), "st-" + std::to_string(i % 20));
      if (documented->Add(entry, error) != ArchiveWrite::Stored) {
        check(false, "documented set");
        break;
      }
    }
  }
  const int64_t empty_bytes = DiskBytes(place.empty_url);
  Print(place, "bytes_per_entry",
        static_cast<double>(DiskBytes(place.documented_url) - empty_bytes) /
            static_cast<double>(documented_entries));
  // The journal over the big archive itself, as a line's years would list it.
  const int64_t listed = std::min(kJournalEntries, place.entries);
  double seconds = 0, rss = 0;
  if (Journal(program, place.url, listed, seconds, rss)) {
    Print(place, "journal_json_entries", static_cast<double>(listed));
    Print(place, "journal_json_s", seconds);
    Print(place, "journal_json_rss_mb", rss);
  } else {
    std::fprintf(stderr, "%s: %s --journal --json did not end well\n", place.name.c_str(), program.c_str());
  }
  if (wrong) std::fprintf(stderr, "%s: some answers were not as expected\n", place.name.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  int64_t entries = 0;
  bool sqlite = true, postgresql = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--entries") == 0 && i + 1 < argc)
      entries = std::atoll(argv[++i]);
    else if (std::strcmp(argv[i], "--sqlite-only") == 0)
      postgresql = false;
    else if (std::strcmp(argv[i], "--postgresql-only") == 0)
      sqlite = false;
    else {
      std::fprintf(stderr, "usage: %s [--entries N] [--sqlite-only | --postgresql-only]\n", argv[0]);
      return 2;
    }
  }
  const std::string program =
      std::filesystem::weakly_canonical(std::filesystem::path(argv[0])).parent_path().parent_path() /
      "Kivmar_ADC";
  char made[] = "/tmp/kivmar-archive-bench-XXXXXX";
  if (!mkdtemp(made)) return 1;
  const std::string folder = made;
  std::vector<Place> places;
  if (sqlite) {
    places.push_back({"sqlite", folder + "/archive.sqlite3", folder + "/documented.sqlite3",
                      folder + "/empty.sqlite3", "", entries > 0 ? entries : 1000000});
  }
  if (postgresql) {
    PgTestServer& server = PgTestServer::Shared(true);
    std::string error;
    Place place{"postgresql", "", "", "", folder + "/spool.sqlite3", entries > 0 ? entries : 10000000};
    if (server.Ok()) place.url = server.NewDatabase(error);
    if (!place.url.empty()) place.documented_url = server.NewDatabase(error);
    if (!place.documented_url.empty()) place.empty_url = server.NewDatabase(error);
    if (place.empty_url.empty())
      std::fprintf(stderr, "postgresql: %s\n", server.Ok() ? error.c_str() : server.Error().c_str());
    else
      places.push_back(place);
  }
  for (Place& place : places) {
    std::string error;
    const auto start = Clock::now();
    if (!Fill(place.url, place.entries, 20, error)) {
      std::fprintf(stderr, "%s: filling: %s\n", place.name.c_str(), error.c_str());
      continue;
    }
    Print(place, "entries", static_cast<double>(place.entries));
    Print(place, "fill_s", Ms(start) / 1000.0);
    Measure(place, program);
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
