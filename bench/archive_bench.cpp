// The archive at the size of a line's years: 1 000 000 entries in an SQLite file and 10 000 000 on
// a local PostgreSQL server started the way the tests start theirs (fsync on, default settings),
// filled as a line of 20 stations files them: 12 000 entries a day, 3 % НЕ ГОДЕН with failing
// channels skewed to the first ones, each failed board retested the next day at another station
// and by another operator, 5 % reprints. The entries go in by bulk SQL at the schema before the
// kept figures, so the upgrade's own SQL builds them; every question then goes through the
// archive's interface. Prints one figure a line, `archive_<back end>_<name> <value>`.
//
//   archive_bench [--entries N] [--sqlite-only | --postgresql-only]
//   archive_bench --archive URL [--entries N]
// `--archive URL` measures an archive of one's own as the big one (filled first only when it
// holds no entries; --entries says how many it holds), beside small ones made as usual.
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

#include "bench/archive_fill.h"
#include "platform/archive/archive.h"
#include "platform/archive/archive_url.h"
#include "platform/archive/migrations.h"
#include "platform/archive/sql_connection.h"
#include "records/archive_record.h"
#include "tests/support/pg_test_server.h"

namespace {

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

struct Place {
  std::string name;  // "sqlite", "postgresql"
  std::string url;   // the big archive
  std::string documented_url;
  std::string empty_url;  // an archive with no entry: what the schema alone takes
  std::string spool;
  int64_t entries = 0;
};

// The database's bytes on disk.
int64_t DiskBytes(const std::string& url) {
  std::string error;
  auto c = ArchiveBenchConnect(url, error);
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
  ArchiveEntry entry = Archive_Entry_Of(ArchiveBenchResult(serial, "2026-12-30T10:00:00+03:00", n % 33 == 0));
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
    auto maintenance = ArchiveBenchConnect(place.url, error);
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
  const int64_t days = (place.entries + kArchiveBenchPerDay - 1) / kArchiveBenchPerDay;
  const std::string last_day = ArchiveBenchDay(days - 1);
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
  month.Since = ArchiveBenchDay(std::max<int64_t>(0, days - 30));
  month.Until = last_day;
  Print(place, "figures_month_ms",
        MedianMs(5, [&] { check(archive->Figures(month, kCounted, error).Boards > 0, "month"); }));
  ArchiveFilter day;
  day.Since = day.Until = ArchiveBenchDay(days / 2);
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
  std::string own;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--entries") == 0 && i + 1 < argc)
      entries = std::atoll(argv[++i]);
    else if (std::strcmp(argv[i], "--archive") == 0 && i + 1 < argc)
      own = argv[++i];
    else if (std::strcmp(argv[i], "--sqlite-only") == 0)
      postgresql = false;
    else if (std::strcmp(argv[i], "--postgresql-only") == 0)
      sqlite = false;
    else {
      std::fprintf(stderr, "usage: %s [--entries N] [--sqlite-only | --postgresql-only] [--archive URL]\n",
                   argv[0]);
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
  if (!own.empty()) {
    sqlite = !IsServerArchiveUrl(own);
    postgresql = !sqlite;
  }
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
  if (!own.empty() && !places.empty()) places.front().url = own;
  for (Place& place : places) {
    std::string error;
    const auto start = Clock::now();
    const bool kept = !own.empty() && ArchiveBenchFilled(place.url);
    if (!kept && !ArchiveBenchFill(place.url, place.entries, 20, error)) {
      std::fprintf(stderr, "%s: filling: %s\n", place.name.c_str(), error.c_str());
      continue;
    }
    Print(place, "entries", static_cast<double>(place.entries));
    if (!kept) Print(place, "fill_s", Ms(start) / 1000.0);
    Measure(place, program);
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
