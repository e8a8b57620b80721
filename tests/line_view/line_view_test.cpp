// The view's answers over a seeded archive, on SQLite and on the test's PostgreSQL server: the
// figures of the seed, escaped archive texts, pages by key, the CSV export, the entry's files, a
// read-only surface, the live stream, and an archive that stops answering.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "archive/archive_backends.h"
#include "line_seed.h"
#include "line_view/line_data.h"
#include "line_view/line_view.h"
#include "line_view/view_query.h"

namespace {

using namespace std::chrono_literals;

// The texts of the cells of the row whose id or first cell is given, tags stripped.
std::vector<std::string> RowCells(const std::string& html, const std::string& row_start) {
  std::vector<std::string> cells;
  const size_t row = html.find(row_start);
  if (row == std::string::npos) return cells;
  const size_t end = html.find("</tr>", row);
  const std::string part = html.substr(row, end - row);
  static const std::regex cell("<t[dh][^>]*>(.*?)</t[dh]>");
  for (auto it = std::sregex_iterator(part.begin(), part.end(), cell); it != std::sregex_iterator(); ++it)
    cells.push_back(std::regex_replace((*it)[1].str(), std::regex("<[^>]*>"), ""));
  return cells;
}

std::set<std::string> EntryIds(const std::string& html) {
  std::set<std::string> ids;
  static const std::regex id("<tr data-id=\"([0-9]+)\"");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), id); it != std::sregex_iterator(); ++it)
    ids.insert((*it)[1].str());
  return ids;
}

std::string Unescaped(std::string href) {
  for (size_t at; (at = href.find("&amp;")) != std::string::npos;) href.replace(at, 5, "&");
  return href;
}

// A link's query as the browser would send it back, decoded.
QueryPairs QueryOf(const std::string& href) {
  QueryPairs pairs;
  const std::string query = Unescaped(href.substr(href.find('?') + 1));
  auto decode = [](const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '%' && i + 2 < s.size()) {
        out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += s[i] == '+' ? ' ' : s[i];
      }
    }
    return out;
  };
  size_t from = 0;
  while (from <= query.size()) {
    const size_t amp = std::min(query.find('&', from), query.size());
    const std::string pair = query.substr(from, amp - from);
    const size_t eq = pair.find('=');
    pairs.emplace_back(decode(pair.substr(0, eq)),
                       decode(eq == std::string::npos ? "" : pair.substr(eq + 1)));
    from = amp + 1;
  }
  return pairs;
}

std::string Link(const std::string& html, const std::string& rel) {
  const std::regex link("<a rel=\"" + rel + "\" href=\"([^\"]*)\"");
  std::smatch m;
  return std::regex_search(html, m, link) ? m[1].str() : "";
}

std::string Header(const HttpResponse& r, const std::string& name) {
  for (const auto& [n, v] : r.Headers)
    if (n == name) return v;
  return "";
}

std::string Streamed(HttpResponse& r) {
  std::string all, chunk;
  while (r.Stream(chunk)) {
    all += chunk;
    chunk.clear();
  }
  return all;
}

class LineViewTest : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    if (HasFatalFailure()) return;
    today_ = sSeed_Today_Utc();
    auto archive = Open();
    ASSERT_TRUE(archive);
    std::string error;
    ASSERT_TRUE(bSeed_Archive(*archive, today_, error)) << error;
    const std::string url = url_;
    workers_ = std::make_unique<ArchiveWorkers>(
        [url](std::string& e) { return OpenExistingArchive(url, "", e); }, 2, 16);
    live_ = std::make_unique<LiveFeed>(*workers_, 50ms, 5s);
    LineViewClock clock{[this] { return today_; }, [] { return static_cast<int64_t>(std::time(nullptr)); }};
    view_ = std::make_unique<LineView>(
        *workers_, *live_, clock,
        [this](const RunResult& result, std::string& pdf, std::string&) {
          drawn_serial_ = result.Serial;
          pdf = "%PDF drawn";
          return true;
        },
        5s);
  }
  void TearDown() override {
    view_.reset();
    live_.reset();
    workers_.reset();
    ArchiveTest::TearDown();
  }
  HttpResponse Get(const std::string& path, const QueryPairs& query = {}, const std::string& method = "GET") {
    return view_->Answer({method, path, query});
  }

  std::string today_, drawn_serial_;
  std::unique_ptr<ArchiveWorkers> workers_;
  std::unique_ptr<LiveFeed> live_;
  std::unique_ptr<LineView> view_;
};

TEST_P(LineViewTest, LinePageShowsTheSeedsFigures) {
  const HttpResponse r = Get("/");
  ASSERT_EQ(r.Status, 200) << r.Body;
  using Cells = std::vector<std::string>;
  EXPECT_EQ(RowCells(r.Body, "<tr id=\"today\">"), (Cells{"Сегодня, " + today_, "5", "4", "1", "60,0 %"}));
  const std::vector<std::string> span = RowCells(r.Body, "<tr id=\"span\">");
  ASSERT_EQ(span.size(), 5u);
  EXPECT_EQ(Cells(span.begin() + 1, span.end()), (Cells{"7", "5", "2", "57,1 %"}));
  EXPECT_EQ(RowCells(r.Body, "<tr><td><a href=\"/journal?station=ST-2"),
            (Cells{"ST-2", "3", "2", "1", "66,7 %"}));
  EXPECT_EQ(RowCells(r.Body, "<tr><td><a href=\"/journal?operator=%D0%9F"),
            (Cells{"Петров", "3", "2", "1", "33,3 %"}));
  EXPECT_EQ(RowCells(r.Body, "<tr><td>Канал 5</td>"), (Cells{"Канал 5", "2", "50,0 %"}));
  EXPECT_EQ(RowCells(r.Body, "<tr><td>Uразбр. макс.</td>"), (Cells{"Uразбр. макс.", "3", "100,0 %"}));
  // Each station's newest entry, newest first: the simulated run on ST-2, then SN-A2's retest.
  const size_t latest = r.Body.find("<table id=\"latest\">");
  ASSERT_NE(latest, std::string::npos);
  const std::string table = r.Body.substr(latest);
  EXPECT_LT(table.find("SN-SIM"), table.find("SN-A2"));
  EXPECT_NE(r.Body.find("<svg class=\"chart\""), std::string::npos);
}

TEST_P(LineViewTest, ArchiveTextIsEscapedOnEveryPage) {
  for (const auto& [path, query] : std::vector<std::pair<std::string, QueryPairs>>{
           {"/journal", {}}, {"/board", {{"serial", kMarkupSerial}}}}) {
    const HttpResponse r = Get(path, query);
    ASSERT_EQ(r.Status, 200) << path;
    EXPECT_EQ(r.Body.find(kMarkupSerial), std::string::npos) << path;
    EXPECT_NE(r.Body.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos) << path;
  }
  // The board page of that serial finds its entry, whose text is a serial like any other.
  const HttpResponse board = Get("/board", {{"serial", kMarkupSerial}});
  EXPECT_EQ(EntryIds(board.Body).size(), 1u);
}

TEST_P(LineViewTest, JournalFiltersAsTheJournalWindow) {
  EXPECT_EQ(EntryIds(Get("/journal").Body).size(), Seed_Runs().size());
  EXPECT_EQ(EntryIds(Get("/journal", {{"verdict", "НЕ ГОДЕН"}}).Body).size(), 3u);
  EXPECT_EQ(EntryIds(Get("/journal", {{"station", "ST-2"}}).Body).size(), 4u);
  EXPECT_EQ(EntryIds(Get("/journal", {{"serial", "A"}, {"operator", "Иванов"}}).Body).size(), 3u);
  EXPECT_EQ(EntryIds(Get("/journal", {{"since", today_}}).Body).size(), Seed_Runs().size() - 2);
  // A serial part is literal: % and _ are themselves.
  EXPECT_EQ(EntryIds(Get("/journal", {{"serial", "SN%"}}).Body).size(), 0u);
  const HttpResponse refused = Get("/journal", {{"verdict", "1' OR '1'='1"}});
  EXPECT_EQ(refused.Status, 400);
  EXPECT_NE(refused.Body.find("Итог"), std::string::npos);
}

TEST_P(LineViewTest, JournalPagesByKeyNeitherRepeatNorSkip) {
  auto archive = Open();
  ASSERT_TRUE(archive);
  std::string error;
  for (int i = 0; i < 2 * kJournalPageSize + 7; ++i) {
    ArchiveEntry e = SampleEntry("P-" + std::to_string(i), "ГОДЕН",
                                 "2026-11-0" + std::to_string(1 + i % 9) + "T10:00:00+00:00");
    ASSERT_NE(archive->Add(e, error), ArchiveWrite::Failed) << error;
  }
  const size_t total = Seed_Runs().size() + 2 * kJournalPageSize + 7;
  std::set<std::string> seen;
  std::vector<std::set<std::string>> pages;
  HttpResponse page = Get("/journal");
  for (int guard = 0; guard < 10; ++guard) {
    const std::set<std::string> ids = EntryIds(page.Body);
    for (const std::string& id : ids) EXPECT_TRUE(seen.insert(id).second) << "entry " << id << " shown twice";
    pages.push_back(ids);
    const std::string older = Link(page.Body, "next");
    if (older.empty()) break;
    page = Get("/journal", QueryOf(older));
    ASSERT_EQ(page.Status, 200) << page.Body;
  }
  EXPECT_EQ(seen.size(), total);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].size(), static_cast<size_t>(kJournalPageSize));
  // Back one page from the last: the middle page again.
  const std::string newer = Link(page.Body, "prev");
  ASSERT_FALSE(newer.empty());
  EXPECT_EQ(EntryIds(Get("/journal", QueryOf(newer)).Body), pages[1]);
}

TEST_P(LineViewTest, CsvExportStreamsTheFilteredRows) {
  HttpResponse r = Get("/journal.csv", {{"station", "ST-2"}});
  ASSERT_EQ(r.Status, 200);
  ASSERT_TRUE(r.Stream);
  EXPECT_EQ(r.ContentType, "text/csv; charset=utf-8");
  const std::string csv = Streamed(r);
  int rows = 0;
  for (char c : csv) rows += c == '\n';
  EXPECT_EQ(rows, 1 + 4);  // the header and ST-2's four entries
  EXPECT_NE(csv.find("SN-A4"), std::string::npos);
  EXPECT_NE(csv.find(kMarkupSerial), std::string::npos);  // a CSV is data: the serial as it is
  EXPECT_EQ(csv.find("SN-A1"), std::string::npos);
}

TEST_P(LineViewTest, EntryJsonAsArchivedAndPdfDrawnFromIt) {
  const HttpResponse board = Get("/board", {{"serial", "SN-A3"}});
  const std::set<std::string> ids = EntryIds(board.Body);
  ASSERT_EQ(ids.size(), 1u);
  const std::string id = *ids.begin();
  auto archive = Open();
  ArchiveEntry stored;
  std::string error;
  ASSERT_TRUE(archive->Get(std::stoll(id), stored, error)) << error;
  const HttpResponse json = Get("/entry/" + id + ".json");
  ASSERT_EQ(json.Status, 200);
  EXPECT_EQ(json.Body, stored.Document);
  EXPECT_EQ(json.ContentType, "application/json; charset=utf-8");
  const HttpResponse pdf = Get("/entry/" + id + ".pdf");
  ASSERT_EQ(pdf.Status, 200) << pdf.Body;
  EXPECT_EQ(pdf.ContentType, "application/pdf");
  EXPECT_EQ(drawn_serial_, "SN-A3");
  EXPECT_EQ(Get("/entry/999999.pdf").Status, 404);
  EXPECT_EQ(Get("/entry/1x.json").Status, 404);
  EXPECT_EQ(Get("/entry/" + id + ".json", {{"a", "b"}}).Status, 400);
}

TEST_P(LineViewTest, OnlyReadsAndEveryAnswerForbidsInlineScript) {
  for (const char* method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS"}) {
    const HttpResponse r = Get("/journal", {}, method);
    EXPECT_EQ(r.Status, 405) << method;
    EXPECT_EQ(Header(r, "Allow"), "GET, HEAD");
  }
  EXPECT_EQ(Get("/journal", {}, "HEAD").Status, 200);
  for (const auto& [path, status] : std::vector<std::pair<std::string, int>>{{"/", 200},
                                                                             {"/channels", 200},
                                                                             {"/journal", 200},
                                                                             {"/nowhere", 404},
                                                                             {"/board", 400},
                                                                             {"/static/line-view.js", 200},
                                                                             {"/static/line-view.css", 200},
                                                                             {"/static/../archive", 404}}) {
    const HttpResponse r = Get(path);
    EXPECT_EQ(r.Status, status) << path;
    const std::string csp = Header(r, "Content-Security-Policy");
    EXPECT_NE(csp.find("script-src 'self'"), std::string::npos) << path;
    EXPECT_EQ(csp.find("unsafe-inline"), std::string::npos) << path;
    EXPECT_EQ(Header(r, "X-Content-Type-Options"), "nosniff") << path;
    // No page holds a script of its own: scripts come from the view's file alone.
    EXPECT_EQ(std::regex_search(r.Body, std::regex("<script(?![^>]*src=\"/static/line-view.js\")")), false)
        << path;
  }
}

TEST_P(LineViewTest, ChannelsPageListsTheThirtyTwoChannels) {
  const HttpResponse r = Get("/channels");
  ASSERT_EQ(r.Status, 200) << r.Body;
  for (int ch = 0; ch < 32; ++ch)
    EXPECT_NE(r.Body.find("<tr data-channel=\"" + std::to_string(ch) + "\">"), std::string::npos) << ch;
  EXPECT_NE(r.Body.find("Cpk = min(1 − ū, ū + 1) / (3·sᵤ)"), std::string::npos);
  // Eight tests count (never the reprint, never the simulated run), each 0.5 mV above the
  // expected voltage; channel 5's largest spread 20 mV twice and 3 mV six times.
  const std::vector<std::string> zero = RowCells(r.Body, "<tr data-channel=\"0\">");
  ASSERT_EQ(zero.size(), 8u);
  EXPECT_EQ(zero[1], "8");
  EXPECT_EQ(zero[2], "0,500");
  const std::vector<std::string> five = RowCells(r.Body, "<tr data-channel=\"5\">");
  ASSERT_EQ(five.size(), 8u);
  EXPECT_EQ(five[1], "8");
  EXPECT_EQ(five[5], "7,250");
  // Its spread breaks the tolerance: not capable, coloured so.
  EXPECT_NE(r.Body.find("<td class=\"num cpk-poor\">", r.Body.find("<tr data-channel=\"5\">")),
            std::string::npos);
  EXPECT_EQ(Get("/channels", {{"since", "2020-01-01"}}).Status, 400);  // longer than a year
}

TEST_P(LineViewTest, LiveStreamTellsOfANewEntry) {
  HttpResponse r = Get("/events");
  ASSERT_EQ(r.Status, 200);
  ASSERT_EQ(r.ContentType, "text/event-stream; charset=utf-8");
  // Once the feed knows the newest entry, a new one is the change it tells.
  const auto known = std::chrono::steady_clock::now() + 5s;
  while (live_->Now().NewestId == 0 && std::chrono::steady_clock::now() < known)
    std::this_thread::sleep_for(10ms);
  ASSERT_NE(live_->Now().NewestId, 0);
  std::string chunk;
  ASSERT_TRUE(r.Stream(chunk));
  EXPECT_EQ(chunk.rfind("retry: 1000\nevent: hello\n", 0), 0u) << chunk;
  auto archive = Open();
  // The newest entry, then one older than every other (a station whose clock runs behind): each
  // is told, though the journal's newest stays the first.
  for (const std::string& time : {today_ + "T23:59:00+00:00", std::string("2020-01-01T00:00:00+00:00")}) {
    SCOPED_TRACE(time);
    ArchiveEntry e = SampleEntry("LIVE-1", "ГОДЕН", time);
    std::string error;
    ASSERT_EQ(archive->Add(e, error), ArchiveWrite::Stored) << error;
    const auto start = std::chrono::steady_clock::now();
    std::string told;
    while (told.find("event: entry") == std::string::npos && std::chrono::steady_clock::now() - start < 2s) {
      chunk.clear();
      ASSERT_TRUE(r.Stream(chunk));
      told += chunk;
    }
    EXPECT_NE(told.find("event: entry\ndata: " + std::to_string(e.Id) + "\n\n"), std::string::npos) << told;
  }
}

// An archive whose every question waits until the test lets it go.
class StalledArchive : public Archive {
 public:
  struct Gate {
    std::mutex mutex;
    std::condition_variable open_signal;
    bool open = false;
    void Wait() {
      std::unique_lock lock(mutex);
      open_signal.wait(lock, [&] { return open; });
    }
    void Open() {
      std::lock_guard lock(mutex);
      open = true;
      open_signal.notify_all();
    }
  };
  explicit StalledArchive(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
  ArchiveWrite Add(ArchiveEntry&, std::string&) override { return ArchiveWrite::Failed; }
  std::vector<ArchiveEntry> Page(const ArchiveFilter&, int, int, std::string&) override {
    return Wait<std::vector<ArchiveEntry>>();
  }
  std::vector<ArchiveEntry> PageAt(const ArchiveFilter&, const ArchiveKey&, ArchiveSide, int,
                                   std::string&) override {
    return Wait<std::vector<ArchiveEntry>>();
  }
  int Count(const ArchiveFilter&, std::string&) override { return Wait<int>(); }
  int64_t LastFiled(std::string&) override { return Wait<int64_t>(); }
  ArchiveFigures Figures(const ArchiveFilter&, const ArchiveCounted&, std::string&) override {
    return Wait<ArchiveFigures>();
  }
  bool ChannelSums(const ArchiveFilter&, ArchiveChannelSums&, std::string&) override { return Wait<bool>(); }
  bool GroupFigures(const ArchiveFilter&, const ArchiveCounted&, ArchiveGroups&, std::string&) override {
    return Wait<bool>();
  }
  std::vector<std::string> Names(const ArchiveFilter&, bool, std::string&) override {
    return Wait<std::vector<std::string>>();
  }
  std::vector<ArchiveEntry> Latest(const std::string&, std::string&) override {
    return Wait<std::vector<ArchiveEntry>>();
  }
  ArchiveLookup Find(int64_t, ArchiveEntry&, std::string&) override {
    Wait<int>();
    return ArchiveLookup::Absent;
  }
  std::string Where() const override { return "stalled"; }

 private:
  template <typename T>
  T Wait() {
    gate_->Wait();
    return T{};
  }
  std::shared_ptr<Gate> gate_;
};

TEST(LineViewStalled, ArchiveThatStopsAnsweringIsSaidSoWithinTheBound) {
  auto gate = std::make_shared<StalledArchive::Gate>();
  {
    ArchiveWorkers workers([gate](std::string&) { return std::make_unique<StalledArchive>(gate); }, 2, 8);
    LiveFeed live(workers, 50ms, 200ms);
    LineView view(
        workers, live, {[] { return std::string("2027-01-01"); }, [] { return int64_t{0}; }},
        [](const RunResult&, std::string&, std::string&) { return false; }, 200ms);
    for (const char* path : {"/", "/journal", "/channels", "/board"}) {
      const auto start = std::chrono::steady_clock::now();
      const HttpResponse r = view.Answer(
          {"GET", path, path == std::string("/board") ? QueryPairs{{"serial", "x"}} : QueryPairs{}});
      const auto took = std::chrono::steady_clock::now() - start;
      EXPECT_EQ(r.Status, 503) << path;
      EXPECT_NE(r.Body.find("архив не отвечает"), std::string::npos) << path;
      EXPECT_LT(took, 2s) << path;
    }
    // The live pages hear of it too.
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (!live.Now().Stalled && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(live.Now().Stalled);
    gate->Open();
  }
}

TEST(LineViewStalled, TooManyWaitingAreTurnedAwayAtOnce) {
  auto gate = std::make_shared<StalledArchive::Gate>();
  {
    ArchiveWorkers workers([gate](std::string&) { return std::make_unique<StalledArchive>(gate); }, 1, 2);
    std::vector<std::thread> waiting;
    std::atomic<int> refused_at_once{0};
    for (int i = 0; i < 6; ++i)
      waiting.emplace_back([&] {
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        if (!workers.Run(
                [](Archive& a) {
                  std::string e;
                  a.Count({}, e);
                },
                1500ms, error) &&
            std::chrono::steady_clock::now() - start < 1000ms)
          ++refused_at_once;
      });
    for (std::thread& t : waiting) t.join();
    // One runs, two wait in the queue; the others are refused without waiting out the bound.
    EXPECT_GE(refused_at_once.load(), 3);
    gate->Open();
  }
}

}  // namespace

namespace {

// The view holds several connections to one archive in one process; an entry another process
// files (a station's run) must reach every one of them, however many were opened since.
TEST_P(LineViewTest, EveryConnectionSeesWhatAnotherProcessFiles) {
  auto first = Open();
  auto second = Open();  // opening again must not cost the first its hold on the file
  ASSERT_TRUE(first && second);
  std::string error;
  ASSERT_FALSE(first->PageAt({}, {}, ArchiveSide::Older, 1, error).empty()) << error;
  const std::string url = url_;
  const std::string spool = Server() ? spool_ : std::string();
  ASSERT_FALSE(second->PageAt({}, {}, ArchiveSide::Older, 1, error).empty()) << error;
  // Two runs, each a process that opens, files and closes, as batch runs do.
  for (int run = 1; run <= 2; ++run) {
    const std::string serial = "FROM-STATION-" + std::to_string(run);
    ASSERT_EQ(InChild([&] {
                std::string e;
                auto station = OpenArchive(url, spool, e);
                if (!station) return 1;
                ArchiveEntry entry =
                    SampleEntry(serial, "ГОДЕН", "2030-01-0" + std::to_string(run) + "T00:00:00+00:00");
                return station->Add(entry, e) == ArchiveWrite::Stored ? 0 : 2;
              }),
              0);
    // The station's process was not the file's last user: its write-ahead log is still there
    // for the connections held here (had they lost their hold, it would have been removed under
    // them, and they would read an old copy from then on).
    if (!Server()) {
      EXPECT_TRUE(std::filesystem::exists(url_ + "-wal")) << "after run " << run;
    }
    for (Archive* archive : {first.get(), second.get()}) {
      const std::vector<ArchiveEntry> newest = archive->PageAt({}, {}, ArchiveSide::Older, 1, error);
      ASSERT_EQ(newest.size(), 1u) << error;
      EXPECT_EQ(newest[0].Serial, serial);
    }
  }
}

}  // namespace

namespace {
// The archive's own fixture, here only as the base of this one.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ArchiveTest);
INSTANTIATE_TEST_SUITE_P(Backends, LineViewTest, testing::Values(Backend::Sqlite, Backend::Postgresql),
                         BackendName);
}  // namespace
