// The line view's answers on the line's archive at the size of its years (the archive bench's
// fill: 1 000 000 entries in an SQLite file, 10 000 000 on a local PostgreSQL server started as the
// tests start theirs, fsync on), the upgrade's own SQL building the kept figures. Times the Линия
// and Каналы pages over the last month of the fill and the journal's first page (all stations and
// one), as the server builds them (the archive's answers and the HTML; no network, no cache).
// Prints one figure a line, `line_view_<back end>_<name> <value>`: each question's first answer
// (`_first_ms`) and the median of the next ones (`_ms`).
//
//   line_view_bench [--entries N] [--sqlite-only | --postgresql-only]
//   line_view_bench --keep DIR [--entries N]
//   line_view_bench --archive URL [--entries N]
// `--keep DIR` fills DIR/archive.sqlite3 only, upgrades it and leaves it there for a load test of
// the program itself (bench/line_view_load.sh); it prints the archive's path and then the month's
// query. `--archive URL` measures an archive of one's own (a server set up as the line's is): it is
// filled first only when it holds no entries yet, so it can be measured again as it grows or is
// tuned.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/archive_fill.h"
#include "line_view/line_view.h"
#include "line_view/view_query.h"
#include "platform/archive/archive.h"
#include "platform/archive/archive_url.h"
#include "platform/archive/entry_codec.h"
#include "tests/support/pg_test_server.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Place {
  std::string name;  // "sqlite", "postgresql"
  std::string url;
  int64_t entries = 0;
};

double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

void Print(const Place& place, const std::string& name, double value) {
  std::printf("line_view_%s_%s %.3f\n", place.name.c_str(), name.c_str(), value);
  std::fflush(stdout);
}

// Filled, then opened once: the upgrade builds the kept figures, and the statistics are made as
// the server's own autovacuum would have them.
bool Prepare(const Place& place, std::string& error) {
  if (!ArchiveBenchFilled(place.url) && !ArchiveBenchFill(place.url, place.entries, 20, error)) return false;
  SetArchiveServerWait(std::chrono::hours(1));
  bool ok = OpenArchive(place.url, "", error) != nullptr;
  auto c = ok ? ArchiveBenchConnect(place.url, error) : nullptr;
  ok = c && c->Exec(c->Dialect() == ArchiveDialect::Sqlite ? "ANALYZE" : "VACUUM ANALYZE", {}, error);
  SetArchiveServerWait(std::chrono::seconds(10));
  return ok;
}

int64_t Days(int64_t entries) {
  return (entries + kArchiveBenchPerDay - 1) / kArchiveBenchPerDay;
}

QueryPairs Month(int64_t entries) {
  const int64_t days = Days(entries);
  return {{"since", ArchiveBenchDay(std::max<int64_t>(0, days - 30))}, {"until", ArchiveBenchDay(days - 1)}};
}

void Measure(const Place& place) {
  const std::string url = place.url;
  ArchiveWorkers workers([url](std::string& e) { return OpenExistingArchive(url, "", e); }, 4, 64);
  LiveFeed live(workers, 500ms, 5s);
  const std::string today = ArchiveBenchDay(Days(place.entries) - 1);
  int64_t noon = 0;
  ArchiveTimeSeconds(today + "T12:00:00+03:00", noon);
  LineView view(
      workers, live, LineViewClock{[today] { return today; }, [noon] { return noon; }},
      [](const RunResult&, std::string&, std::string& e) {
        e = "no reports here";
        return false;
      },
      30s, 0ms);  // every answer read afresh: the server's own time, not the cache's
  struct Question {
    const char* name;
    std::string path;
    QueryPairs query;
  };
  const std::vector<Question> questions = {
      {"line_month", "/", Month(place.entries)},
      {"channels_month", "/channels", Month(place.entries)},
      {"journal_first_page", "/journal", {}},
      {"journal_first_page_station", "/journal", {{"station", "st-07"}}},
  };
  for (const Question& q : questions) {
    std::vector<double> ms;
    for (int i = 0; i < 8; ++i) {
      const auto start = Clock::now();
      const HttpResponse r = view.Answer({"GET", q.path, q.query});
      ms.push_back(Ms(start));
      if (r.Status != 200) {
        std::fprintf(stderr, "%s: %s: status %d\n", place.name.c_str(), q.name, r.Status);
        return;
      }
    }
    Print(place, std::string(q.name) + "_first_ms", ms.front());
    std::sort(ms.begin() + 1, ms.end());
    Print(place, std::string(q.name) + "_ms", ms[1 + (ms.size() - 1) / 2]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int64_t entries = 0;
  bool sqlite = true, postgresql = true;
  std::string keep, url;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--entries") == 0 && i + 1 < argc)
      entries = std::atoll(argv[++i]);
    else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc)
      keep = argv[++i];
    else if (std::strcmp(argv[i], "--archive") == 0 && i + 1 < argc)
      url = argv[++i];
    else if (std::strcmp(argv[i], "--sqlite-only") == 0)
      postgresql = false;
    else if (std::strcmp(argv[i], "--postgresql-only") == 0)
      sqlite = false;
    else {
      std::fprintf(
          stderr,
          "usage: %s [--entries N] [--sqlite-only | --postgresql-only] [--keep DIR] [--archive URL]\n",
          argv[0]);
      return 2;
    }
  }
  std::string error;
  if (!keep.empty()) {
    const Place place{"sqlite", keep + "/archive.sqlite3", entries > 0 ? entries : 1000000};
    if (!Prepare(place, error)) {
      std::fprintf(stderr, "filling %s: %s\n", place.url.c_str(), error.c_str());
      return 1;
    }
    const QueryPairs month = Month(place.entries);
    std::printf("%s\nsince=%s&until=%s\n", place.url.c_str(), month[0].second.c_str(),
                month[1].second.c_str());
    return 0;
  }
  if (!url.empty()) {
    const Place place{IsServerArchiveUrl(url) ? "postgresql" : "sqlite", url,
                      entries > 0 ? entries : 10000000};
    if (!Prepare(place, error)) {
      std::fprintf(stderr, "filling %s: %s\n", url.c_str(), error.c_str());
      return 1;
    }
    Measure(place);
    return 0;
  }
  char made[] = "/tmp/kivmar-line-view-bench-XXXXXX";
  if (!mkdtemp(made)) return 1;
  const std::string folder = made;
  std::vector<Place> places;
  if (sqlite) places.push_back({"sqlite", folder + "/archive.sqlite3", entries > 0 ? entries : 1000000});
  if (postgresql) {
    PgTestServer& server = PgTestServer::Shared(true);
    Place place{"postgresql", server.Ok() ? server.NewDatabase(error) : std::string(),
                entries > 0 ? entries : 10000000};
    if (place.url.empty())
      std::fprintf(stderr, "postgresql: %s\n", server.Ok() ? error.c_str() : server.Error().c_str());
    else
      places.push_back(place);
  }
  for (const Place& place : places) {
    const auto start = Clock::now();
    if (!Prepare(place, error)) {
      std::fprintf(stderr, "%s: filling: %s\n", place.name.c_str(), error.c_str());
      continue;
    }
    Print(place, "entries", static_cast<double>(place.entries));
    Print(place, "fill_s", Ms(start) / 1000.0);
    Measure(place);
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
