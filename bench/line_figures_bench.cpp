// The line's figures over a month on a line of four stations filing one entry a minute for two
// years (about a million entries), in an SQLite file and on a local PostgreSQL server started as
// the tests start theirs (fsync on): the channel statistics from the kept sums (what a month reads
// there does not grow with the years before it, only with the days and stations in it), the
// Линия page's yield figures, and one entry written with its 32 channels' figures beside one
// without.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "line/line_figures.h"
#include "platform/archive/archive.h"
#include "platform/archive/archive_url.h"
#include "platform/archive/migrations.h"
#include "platform/archive/sql_connection.h"
#include "tests/support/pg_test_server.h"

namespace {

constexpr int kDays = 730;  // from 1 January 2025
constexpr int kStations = 4;
constexpr int kPerDay = 360;  // one entry a minute over four stations: 360 a station a day

// Per day, station and channel: the sums of 360 tests, the error's bins −12..12 and the spread's
// 0..9 filled (a channel that holds its tolerance with room to spare, as most do).
const char kSqliteDays[] =
    "WITH RECURSIVE d(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM d WHERE i < ? - 1), "
    "s(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM s WHERE k < 3), "
    "c(ch) AS (SELECT 0 UNION ALL SELECT ch + 1 FROM c WHERE ch < 31) "
    "INSERT INTO archive_channel_days SELECT date('2025-01-01', '+' || i || ' days'), 'Участок ' || k, ch, "
    "360, 0.36 + ch * 0.001, 0.01, 36.0, 12.0, 2.9, 0.03, 144.0, 60.0 FROM d, s, c";
const char kSqliteBins[] =
    "WITH RECURSIVE e(bin) AS (SELECT -12 UNION ALL SELECT bin + 1 FROM e WHERE bin < 12), "
    "s(bin) AS (SELECT 0 UNION ALL SELECT bin + 1 FROM s WHERE bin < 9) "
    "INSERT INTO archive_channel_bins SELECT day, station, channel, 0, e.bin, 10 FROM archive_channel_days, "
    "e "
    "UNION ALL SELECT day, station, channel, 1, s.bin, 10 FROM archive_channel_days, s";
const char kPostgresDays[] =
    "INSERT INTO archive_channel_days SELECT to_char(DATE '2025-01-01' + i, 'YYYY-MM-DD'), 'Участок ' || k, "
    "ch, "
    "360, 0.36 + ch * 0.001, 0.01, 36.0, 12.0, 2.9, 0.03, 144.0, 60.0 "
    "FROM generate_series(0, ?::integer - 1) i, generate_series(0, 3) k, generate_series(0, 31) ch";
const char kPostgresBins[] =
    "INSERT INTO archive_channel_bins SELECT day, station, channel, q, bin, 10 FROM archive_channel_days, "
    "(SELECT 0 AS q, generate_series(-12, 12) AS bin UNION ALL SELECT 1, generate_series(0, 9)) b";

// The entries themselves for the Линия page's yield: one a minute over the same days, the stations
// in turn, a board each, every tenth НЕ ГОДЕН with one failed channel, seven operators; no documents (the
// page reads none).
const char kSqliteEntries[] =
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1) "
    "INSERT INTO archive_entries (uid, time, time_utc, day, serial, operator, station, board, verdict, "
    "reasons, "
    "failed_channels, failed_tolerances, run_key, refers_to, files, judgement) "
    "SELECT 'bench' || i, strftime('%Y-%m-%dT%H:%M:%S', 1735689600 + i * 60, 'unixepoch') || '+00:00', "
    "1735689600 + i * 60, strftime('%Y-%m-%d', 1735689600 + i * 60, 'unixepoch'), printf('SN%07d', i), "
    "'Оператор ' || (i % 7), 'Участок ' || (i % 4), 'PCI-1713 BoardID=0', "
    "CASE WHEN i % 10 = 0 THEN 'НЕ ГОДЕН' ELSE 'ГОДЕН' END, '[]', '[]', '[]', 'run' || i, 0, '[]', '' FROM n";
const char kPostgresEntries[] =
    "INSERT INTO archive_entries (uid, time, time_utc, day, serial, operator, station, board, verdict, "
    "reasons, "
    "failed_channels, failed_tolerances, run_key, refers_to, files, judgement) "
    "SELECT 'bench' || i, to_char(to_timestamp(1735689600 + i * 60) AT TIME ZONE 'UTC', "
    "'YYYY-MM-DD\"T\"HH24:MI:SS') || '+00:00', 1735689600 + i * 60, "
    "to_char(to_timestamp(1735689600 + i * 60) AT TIME ZONE 'UTC', 'YYYY-MM-DD'), 'SN' || lpad(i::text, 7, "
    "'0'), "
    "'Оператор ' || (i % 7), 'Участок ' || (i % 4), 'PCI-1713 BoardID=0', "
    "CASE WHEN i % 10 = 0 THEN 'НЕ ГОДЕН' ELSE 'ГОДЕН' END, '[]', '[]', '[]', 'run' || i, 0, '[]', '' "
    "FROM generate_series(0, ?::integer - 1) AS i";
const char kFailures[] =
    "INSERT INTO archive_channel_failures (entry_id, channel) SELECT id, id % 32 FROM archive_entries "
    "WHERE verdict = 'НЕ ГОДЕН'";

struct Place {
  const char* name;
  std::string url, spool;
  std::unique_ptr<Archive> archive;
};

std::string folder;
Place places[2] = {{"sqlite", {}, {}, {}}, {"postgresql", {}, {}, {}}};

std::unique_ptr<ArchiveConnection> Connect(const std::string& url, std::string& error) {
  if (!IsServerArchiveUrl(url)) return ArchiveConnection::OpenSqlite(url, 10000, error);
  ArchiveServerAddress address;
  ParseServerArchiveUrl(url, address, error);
  return ArchiveConnection::OpenServer(address, error);
}

// The entries go in as an archive of schema 3 held them, and the upgrade builds whatever the
// archive keeps of them; the channel sums (which the upgrade builds from documents these entries
// lack) are filled after it.
bool Fill(Place& place) {
  std::string error;
  const bool server = IsServerArchiveUrl(place.url);
  {
    std::unique_ptr<ArchiveConnection> c = Connect(place.url, error);
    bool ok = c && ArchiveMigrate(*c, error, 3) && c->Begin(error) &&
              c->Exec(server ? kPostgresEntries : kSqliteEntries, {int64_t{kDays} * 1440}, error);
    ok = ok && c->Exec(kFailures, {}, error) && c->Commit(error);
    if (!ok) {
      std::fprintf(stderr, "%s: filling: %s\n", place.name, error.c_str());
      return false;
    }
  }
  place.archive = OpenArchive(place.url, place.spool, error);
  if (!place.archive) {
    std::fprintf(stderr, "%s: %s\n", place.name, error.c_str());
    return false;
  }
  std::unique_ptr<ArchiveConnection> c = Connect(place.url, error);
  // A bulk fill on a server may take longer than the archive's bound for one statement.
  bool ok = c && c->Begin(error) && (!server || c->Exec("SET LOCAL statement_timeout = 0", {}, error)) &&
            c->Exec(server ? kPostgresDays : kSqliteDays, {int64_t{kDays}}, error);
  ok = ok && c->Exec(server ? kPostgresBins : kSqliteBins, {}, error);
  ok = ok && c->Commit(error) && c->Exec(server ? "VACUUM ANALYZE" : "ANALYZE", {}, error);
  if (!ok) std::fprintf(stderr, "%s: filling: %s\n", place.name, error.c_str());
  return ok;
}

void Month(benchmark::State& state, Place* place, std::string station) {
  std::string error;
  const LineSpan span{"2026-06-01", "2026-06-30", station};
  const int64_t expected = (station.empty() ? kStations : 1) * int64_t{kPerDay} * 30;
  for (auto _ : state) {
    std::vector<LineChannelFigures> channels;
    if (!LineChannelsOf(*place->archive, span, channels, error) || channels[5].Count != expected)
      state.SkipWithError(error.empty() ? "wrong count" : error.c_str());
  }
}

void LineMonth(benchmark::State& state, Place* place) {
  std::string error;
  for (auto _ : state) {
    LineFigures figures;
    if (!LineFiguresOf(*place->archive, {"2026-06-01", "2026-06-30", ""}, figures, error) ||
        figures.Days.size() != 30 || figures.Latest.size() != kStations)
      state.SkipWithError(error.empty() ? "wrong figures" : error.c_str());
  }
}

void AddOne(benchmark::State& state, Place* place, bool with_figures) {
  std::string error;
  int n = 0;
  for (auto _ : state) {
    ArchiveEntry entry;
    entry.Uid = NewArchiveUid();
    entry.Time = "2027-01-01T10:00:00+03:00";
    entry.Serial = "SN-ADD-" + std::to_string(++n);
    entry.Operator = "Иванова";
    entry.Station = "Участок 1";
    entry.Verdict = "ГОДЕН";
    entry.RunKey = entry.Uid;
    entry.Document = "{\"channels\": \"" + std::string(12000, 'c') + "\"}";
    if (with_figures) {
      for (int ch = 0; ch < 32; ++ch)
        entry.ChannelFigures.push_back({ch, 0.001 * ch, 0.07 * ch, 0.005, 0.25, ch - 12, 2 + n % 5});
    }
    if (place->archive->Add(entry, error) != ArchiveWrite::Stored) state.SkipWithError(error.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  char made[] = "/tmp/kivmar-line-bench-XXXXXX";
  if (!mkdtemp(made)) return 1;
  folder = made;
  places[0].url = folder + "/archive.sqlite3";
  PgTestServer& server = PgTestServer::Shared(true);
  std::string error;
  places[1].url = server.Ok() ? server.NewDatabase(error) : std::string();
  places[1].spool = folder + "/spool.sqlite3";
  if (places[1].url.empty())
    std::fprintf(stderr, "postgresql: %s\n", server.Ok() ? error.c_str() : server.Error().c_str());
  for (Place& place : places) {
    if (place.url.empty() || !Fill(place)) continue;
    const std::string name = place.name;
    benchmark::RegisterBenchmark((name + "/channels_month").c_str(), Month, &place, std::string())
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/channels_month_one_station").c_str(), Month, &place,
                                 std::string("Участок 2"))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/line_month").c_str(), LineMonth, &place)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/add_one_without_figures").c_str(), AddOne, &place, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/add_one_with_32_channels").c_str(), AddOne, &place, true)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (Place& place : places) place.archive.reset();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
