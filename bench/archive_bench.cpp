// The archive at the size of a few years of a line: 100 000 entries, in an SQLite file and on a
// local PostgreSQL server started the way the tests start theirs (with fsync on, as a real one).
// The journal's first page, a serial search, the figures, and one entry written.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/archive/archive.h"
#include "platform/archive/archive_url.h"
#include "platform/archive/sql_connection.h"
#include "tests/support/pg_test_server.h"

namespace {

constexpr int kEntries = 100000;
// The verdicts the generated entries carry, counted as the program's results count them.
const ArchiveCounted kCounted{"ГОДЕН", "НЕ ГОДЕН"};

// The columns of the generated entries: one a minute from 1 January 2026, every tenth НЕ ГОДЕН
// with three channels and two tolerances, seven operators.
const char kSqliteFill[] =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
    "INSERT INTO archive_entries (uid, time, time_utc, day, serial, operator, station, board, verdict, reasons, "
    "failed_channels, failed_tolerances, run_key, refers_to, files) "
    "SELECT 'bench' || i, strftime('%Y-%m-%dT%H:%M:%S', 1767225600 + i * 60, 'unixepoch') || '+00:00', "
    "1767225600 + i * 60, strftime('%Y-%m-%d', 1767225600 + i * 60, 'unixepoch'), printf('SN%06d', i), "
    "'Оператор ' || (i % 7), 'Участок ' || (i % 4), 'PCI-1713 BoardID=0', "
    "CASE WHEN i % 10 = 0 THEN 'НЕ ГОДЕН' ELSE 'ГОДЕН' END, '[]', '[]', '[]', 'run' || i, 0, '[]' FROM n";
const char kPostgresFill[] =
    "INSERT INTO archive_entries (uid, time, time_utc, day, serial, operator, station, board, verdict, reasons, "
    "failed_channels, failed_tolerances, run_key, refers_to, files) "
    "SELECT 'bench' || i, to_char(to_timestamp(1767225600 + i * 60) AT TIME ZONE 'UTC', "
    "'YYYY-MM-DD\"T\"HH24:MI:SS') || '+00:00', 1767225600 + i * 60, "
    "to_char(to_timestamp(1767225600 + i * 60) AT TIME ZONE 'UTC', 'YYYY-MM-DD'), 'SN' || lpad(i::text, 6, '0'), "
    "'Оператор ' || (i % 7), 'Участок ' || (i % 4), 'PCI-1713 BoardID=0', "
    "CASE WHEN i % 10 = 0 THEN 'НЕ ГОДЕН' ELSE 'ГОДЕН' END, '[]', '[]', '[]', 'run' || i, 0, '[]' "
    "FROM generate_series(1, ?::integer) AS i";
// A document of about 4 KB each: the stored whole result of a run.
const char kSqliteDocuments[] =
    "INSERT INTO archive_documents (entry_id, document) "
    "SELECT id, '{\"samples\": \"' || hex(zeroblob(2000)) || '\"}' FROM archive_entries";
const char kPostgresDocuments[] =
    "INSERT INTO archive_documents (entry_id, document) "
    "SELECT id, '{\"samples\": \"' || repeat('0', 4000) || '\"}' FROM archive_entries";
const char* kFailureFill[] = {
    "INSERT INTO archive_channel_failures (entry_id, channel) SELECT id, id % 32 FROM archive_entries "
    "WHERE verdict = 'НЕ ГОДЕН'",
    "INSERT INTO archive_channel_failures (entry_id, channel) SELECT id, (id + 5) % 32 FROM archive_entries "
    "WHERE verdict = 'НЕ ГОДЕН'",
    "INSERT INTO archive_channel_failures (entry_id, channel) SELECT id, (id + 11) % 32 FROM archive_entries "
    "WHERE verdict = 'НЕ ГОДЕН'",
    "INSERT INTO archive_tolerance_failures (entry_id, tolerance) SELECT id, 'Uср. макс.' FROM archive_entries "
    "WHERE verdict = 'НЕ ГОДЕН'",
    "INSERT INTO archive_tolerance_failures (entry_id, tolerance) SELECT id, 'Uразбр. макс.' FROM archive_entries "
    "WHERE verdict = 'НЕ ГОДЕН'",
};

struct Place {
  const char* name;
  std::string url, spool;
  std::unique_ptr<Archive> archive;
};

std::string folder;
Place places[2] = {{"sqlite", {}, {}, {}}, {"postgresql", {}, {}, {}}};

bool Fill(Place& place) {
  std::string error;
  place.archive = OpenArchive(place.url, place.spool, error);
  if (!place.archive) {
    std::fprintf(stderr, "%s: %s\n", place.name, error.c_str());
    return false;
  }
  std::unique_ptr<ArchiveConnection> c;
  const bool server = IsServerArchiveUrl(place.url);
  if (server) {
    ArchiveServerAddress address;
    ParseServerArchiveUrl(place.url, address, error);
    c = ArchiveConnection::OpenServer(address, error);
  } else {
    c = ArchiveConnection::OpenSqlite(place.url, 10000, error);
  }
  bool ok = c && c->Begin(error) && c->Exec(server ? kPostgresFill : kSqliteFill, {int64_t{kEntries}}, error);
  ok = ok && c->Exec(server ? kPostgresDocuments : kSqliteDocuments, {}, error);
  for (const char* sql : kFailureFill) ok = ok && c->Exec(sql, {}, error);
  ok = ok && c->Commit(error) && c->Exec("ANALYZE", {}, error);
  if (!ok) std::fprintf(stderr, "%s: filling: %s\n", place.name, error.c_str());
  return ok;
}

void FirstPage(benchmark::State& state, Place* place) {
  std::string error;
  for (auto _ : state) {
    auto page = place->archive->Page({}, 0, 50, error);
    if (page.size() != 50) state.SkipWithError(error.c_str());
  }
}

void FirstPageWithCountAndFigures(benchmark::State& state, Place* place) {
  std::string error;
  for (auto _ : state) {
    auto page = place->archive->Page({}, 0, 50, error);
    int count = place->archive->Count({}, error);
    ArchiveFigures figures = place->archive->Figures({}, kCounted, error);
    if (page.size() != 50 || count < kEntries || figures.Boards < kEntries) state.SkipWithError(error.c_str());
  }
}

void FiguresOnly(benchmark::State& state, Place* place) {
  std::string error;
  for (auto _ : state) {
    ArchiveFigures figures = place->archive->Figures({}, kCounted, error);
    if (figures.Boards < kEntries) state.SkipWithError(error.c_str());
  }
}

void SerialSearch(benchmark::State& state, Place* place) {
  std::string error;
  ArchiveFilter filter;
  filter.SerialPart = "4321";  // in the middle of the numbers: the whole table is looked at
  for (auto _ : state) {
    auto page = place->archive->Page(filter, 0, 50, error);
    int count = place->archive->Count(filter, error);
    if (page.empty() || count != static_cast<int>(page.size())) state.SkipWithError(error.c_str());
  }
}

void AddOne(benchmark::State& state, Place* place) {
  std::string error;
  int n = 0;
  for (auto _ : state) {
    ArchiveEntry entry;
    entry.Uid = NewArchiveUid();
    entry.Time = "2027-01-01T10:00:00+03:00";
    entry.Serial = "SN-ADD-" + std::to_string(++n);
    entry.Operator = "Иванова";
    entry.Verdict = "НЕ ГОДЕН";
    entry.FailedChannels = {1, 2, 3};
    entry.FailedTolerances = {"Uср. макс."};
    entry.RunKey = entry.Uid;
    entry.Files = {"/home/t/Записи/a.csv", "/home/t/Записи/a.pdf"};
    entry.Document = "{\"channels\": \"" + std::string(12000, 'c') + "\"}";  // about a whole run's summary
    if (place->archive->Add(entry, error) != ArchiveWrite::Stored) state.SkipWithError(error.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  char made[] = "/tmp/kivmar-archive-bench-XXXXXX";
  if (!mkdtemp(made)) return 1;
  folder = made;
  places[0].url = folder + "/archive.sqlite3";
  PgTestServer& server = PgTestServer::Shared(true);
  std::string error;
  places[1].url = server.Ok() ? server.NewDatabase(error) : std::string();
  places[1].spool = folder + "/spool.sqlite3";
  if (places[1].url.empty()) std::fprintf(stderr, "postgresql: %s\n", server.Ok() ? error.c_str() : server.Error().c_str());
  for (Place& place : places) {
    if (place.url.empty() || !Fill(place)) continue;
    const std::string name = place.name;
    benchmark::RegisterBenchmark((name + "/first_page_50").c_str(), FirstPage, &place)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/first_page_count_figures").c_str(), FirstPageWithCountAndFigures, &place)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/figures").c_str(), FiguresOnly, &place)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/serial_search").c_str(), SerialSearch, &place)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/add_one").c_str(), AddOne, &place)->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (Place& place : places) place.archive.reset();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
