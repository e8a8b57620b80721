// The line view's answers on a large archive: a line of four stations filing one entry a minute
// for two years (about a million entries, with their kept channel sums), in an SQLite file and
// on a local PostgreSQL server started as the tests start theirs (fsync on). Times the Линия and
// Каналы pages over a month and the journal's first page, as the server builds them (the
// archive's answers and the HTML; no network). `--keep DIR` fills DIR/archive.sqlite3 only and
// leaves it there, for a load test of the program itself (bench/line_view_load.sh).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "line_view/line_view.h"
#include "line_view/view_query.h"
#include "platform/archive/archive.h"
#include "platform/archive/archive_url.h"
#include "platform/archive/sql_connection.h"
#include "tests/support/pg_test_server.h"

namespace {

using namespace std::chrono_literals;

constexpr int kDays = 730;  // from 1 January 2025, one entry a minute, the stations in turn

// The entries (every tenth НЕ ГОДЕН with one failed channel, seven operators, no documents) and
// each day's kept channel sums of its stations, as the archive keeps them.
const char kSqliteEntries[] =
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1) "
    "INSERT INTO archive_entries (uid, time, time_utc, day, serial, operator, station, board, verdict, "
    "reasons, "
    "failed_channels, failed_tolerances, run_key, refers_to, files, judgement) "
    "SELECT 'bench' || i, strftime('%Y-%m-%dT%H:%M:%S', 1735689600 + i * 60, 'unixepoch') || '+00:00', "
    "1735689600 + i * 60, strftime('%Y-%m-%d', 1735689600 + i * 60, 'unixepoch'), printf('SN%07d', i / 2), "
    "'Оператор ' || (i % 7), 'Участок ' || (i % 4), 'PCI-1713 BoardID=0', "
    "CASE WHEN i % 10 = 0 THEN 'НЕ ГОДЕН' ELSE 'ГОДЕН' END, '[]', '[' || (i % 32) || ']', '[\"Uразбр. "
    "макс.\"]', "
    "'run' || i, 0, '[]', '' FROM n";
const char kPostgresEntries[] =
    "INSERT INTO archive_entries (uid, time, time_utc, day, serial, operator, station, board, verdict, "
    "reasons, "
    "failed_channels, failed_tolerances, run_key, refers_to, files, judgement) "
    "SELECT 'bench' || i, to_char(to_timestamp(1735689600 + i * 60) AT TIME ZONE 'UTC', "
    "'YYYY-MM-DD\"T\"HH24:MI:SS') || '+00:00', 1735689600 + i * 60, "
    "to_char(to_timestamp(1735689600 + i * 60) AT TIME ZONE 'UTC', 'YYYY-MM-DD'), 'SN' || lpad((i / "
    "2)::text, 7, '0'), "
    "'Оператор ' || (i % 7), 'Участок ' || (i % 4), 'PCI-1713 BoardID=0', "
    "CASE WHEN i % 10 = 0 THEN 'НЕ ГОДЕН' ELSE 'ГОДЕН' END, '[]', '[' || (i % 32) || ']', '[\"Uразбр. "
    "макс.\"]', "
    "'run' || i, 0, '[]', '' FROM generate_series(0, ?::integer - 1) AS i";
const char kFailures[] =
    "INSERT INTO archive_channel_failures (entry_id, channel) SELECT id, id % 32 FROM archive_entries "
    "WHERE verdict = 'НЕ ГОДЕН'";
const char kSqliteDays[] =
    "WITH RECURSIVE d(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM d WHERE i < ? - 1), "
    "s(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM s WHERE k < 3), "
    "c(ch) AS (SELECT 0 UNION ALL SELECT ch + 1 FROM c WHERE ch < 31) "
    "INSERT INTO archive_channel_days SELECT date('2025-01-01', '+' || i || ' days'), 'Участок ' || k, ch, "
    "360, 0.36 + ch * 0.001, 0.01, 36.0, 12.0, 2.9, 0.03, 144.0, 60.0 FROM d, s, c";
const char kSqliteBins[] =
    "WITH RECURSIVE e(bin) AS (SELECT -12 UNION ALL SELECT bin + 1 FROM e WHERE bin < 12) "
    "INSERT INTO archive_channel_bins SELECT day, station, channel, 0, e.bin, 10 FROM archive_channel_days, "
    "e";
const char kPostgresDays[] =
    "INSERT INTO archive_channel_days SELECT to_char(DATE '2025-01-01' + i, 'YYYY-MM-DD'), 'Участок ' || k, "
    "ch, "
    "360, 0.36 + ch * 0.001, 0.01, 36.0, 12.0, 2.9, 0.03, 144.0, 60.0 "
    "FROM generate_series(0, ?::integer - 1) i, generate_series(0, 3) k, generate_series(0, 31) ch";
const char kPostgresBins[] =
    "INSERT INTO archive_channel_bins SELECT day, station, channel, 0, bin, 10 FROM archive_channel_days, "
    "generate_series(-12, 12) AS bin";

struct Place {
  const char* name;
  std::string url;
  std::unique_ptr<ArchiveWorkers> workers;
  std::unique_ptr<LiveFeed> live;
  std::unique_ptr<LineView> view;
};

bool Fill(const std::string& url, std::string& error) {
  auto archive = OpenArchive(url, "", error);  // the schema made
  if (!archive) return false;
  archive.reset();
  std::unique_ptr<ArchiveConnection> c;
  const bool server = IsServerArchiveUrl(url);
  if (server) {
    ArchiveServerAddress address;
    ParseServerArchiveUrl(url, address, error);
    c = ArchiveConnection::OpenServer(address, error);
  } else {
    c = ArchiveConnection::OpenSqlite(url, 10000, error);
  }
  bool ok = c && c->Begin(error) &&
            c->Exec(server ? kPostgresEntries : kSqliteEntries, {int64_t{kDays} * 1440}, error);
  ok = ok && c->Exec(kFailures, {}, error);
  ok = ok && c->Exec(server ? kPostgresDays : kSqliteDays, {int64_t{kDays}}, error);
  ok = ok && c->Exec(server ? kPostgresBins : kSqliteBins, {}, error);
  return ok && c->Commit(error) && c->Exec(server ? "VACUUM ANALYZE" : "ANALYZE", {}, error);
}

void Serve(Place& place) {
  const std::string url = place.url;
  place.workers = std::make_unique<ArchiveWorkers>(
      [url](std::string& e) { return OpenExistingArchive(url, "", e); }, 4, 64);
  place.live = std::make_unique<LiveFeed>(*place.workers, 500ms, 5s);
  place.view = std::make_unique<LineView>(
      *place.workers, *place.live,
      LineViewClock{[] { return std::string("2026-06-30"); }, [] { return int64_t{1782820800}; }},
      [](const RunResult&, std::string&, std::string& e) {
        e = "no reports here";
        return false;
      },
      30s, 0ms);  // every answer read afresh: the server's own time, not the cache's
}

void Page(benchmark::State& state, Place* place, std::string path, QueryPairs query) {
  for (auto _ : state) {
    const HttpResponse r = place->view->Answer({"GET", path, query});
    if (r.Status != 200) state.SkipWithError(("status " + std::to_string(r.Status)).c_str());
    benchmark::DoNotOptimize(r.Body.data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--keep") == 0) {
    std::string error;
    const std::string url = std::string(argv[2]) + "/archive.sqlite3";
    if (!Fill(url, error)) {
      std::fprintf(stderr, "filling %s: %s\n", url.c_str(), error.c_str());
      return 1;
    }
    std::printf("%s\n", url.c_str());
    return 0;
  }
  char made[] = "/tmp/kivmar-line-view-bench-XXXXXX";
  if (!mkdtemp(made)) return 1;
  const std::string folder = made;
  static Place places[2] = {{"sqlite", folder + "/archive.sqlite3", {}, {}, {}},
                            {"postgresql", {}, {}, {}, {}}};
  PgTestServer& server = PgTestServer::Shared(true);
  std::string error;
  places[1].url = server.Ok() ? server.NewDatabase(error) : std::string();
  const QueryPairs month = {{"since", "2026-06-01"}, {"until", "2026-06-30"}};
  for (Place& place : places) {
    if (place.url.empty()) continue;
    if (!Fill(place.url, error)) {
      std::fprintf(stderr, "%s: filling: %s\n", place.name, error.c_str());
      continue;
    }
    Serve(place);
    const std::string name = place.name;
    benchmark::RegisterBenchmark((name + "/line_month").c_str(), Page, &place, "/", month)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/channels_month").c_str(), Page, &place, "/channels", month)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/journal_first_page").c_str(), Page, &place, "/journal",
                                 QueryPairs{})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/journal_first_page_station").c_str(), Page, &place, "/journal",
                                 QueryPairs{{"station", "Участок 2"}})
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (Place& place : places) {
    place.view.reset();
    place.live.reset();
    place.workers.reset();
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
