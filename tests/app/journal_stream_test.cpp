// --journal as a stream: the entries read a page at a time by key and each page written out
// before the next is asked, whatever the archive holds; --limit; a listing cut by an archive that
// stops answering or by an output that stops taking text ends with the journal's own status after
// its last whole entry; and the same listing, byte for byte as one printed array, over SQLite and
// PostgreSQL.
#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

#include "app/archive_station.h"
#include "app/batch/journal_print.h"
#include "app/journal_source.h"
#include "support/fake_archive.h"
#include "tests/support/pg_test_server.h"

namespace {

using ojson = nlohmann::ordered_json;

// Standard output as the listing's reader sees it, kept to a few counts however much is
// written: bytes, lines, and the lines that open a JSON array's element ("  {").
class CountingOutput : public std::streambuf {
 public:
  // Elements relies on two-space indentation: an object nested deeper starts its line with at
  // least three spaces and is not counted.
  int64_t Bytes = 0, Lines = 0, Elements = 0;
  int64_t refuse_after = -1;  // from this many bytes on, nothing is taken (a reader that has gone)

 protected:
  // With no put area set, single characters arrive here one at a time. An eof argument is a
  // request to flush, not a character, and is answered with success without being counted.
  int overflow(int c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    return Take(static_cast<char>(c)) ? c : traits_type::eof();
  }
  // Returns how many characters were taken; a count short of n is what makes the ostream mark
  // itself failed.
  std::streamsize xsputn(const char* text, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i)
      if (!Take(text[i])) return i;
    return n;
  }

 private:
  // Refuses before counting, so Bytes stops exactly at refuse_after, and even 0 is a usable bound:
  // nothing is taken then.
  bool Take(char c) {
    if (refuse_after >= 0 && Bytes >= refuse_after) return false;
    ++Bytes;
    if (c == '\n') {
      ++Lines;
      head_.clear();
    } else if (head_.size() < 3) {
      // Grows to three characters per line and then stays, so an element is counted once, at the
      // moment its third character arrives.
      head_ += c;
      if (head_ == "  {") ++Elements;
    }
    return true;
  }
  // The first characters of the current line, three at most; emptied by each newline.
  std::string head_;
};

// An archive of generated entries, newest the highest Id, four to a second, that serves only
// pages by key; each ask notes how many entries it had served and how many the listing had
// written by then. A page by offset, a count or the figures fail the test.
class PagedArchive : public FakeArchive {
 public:
  // What was asked for, and the state of both sides just before the answer. served equal to
  // written means no entry was waiting in memory when the next page was wanted.
  struct Ask {
    int limit;
    int64_t served, written;
  };
  // Keeps a reference to the output, so the output has to outlive the archive; the tests declare
  // it first.
  PagedArchive(int64_t size, const CountingOutput& output, bool json)
      : size_(size), output_(output), json_(json) {}

  std::vector<Ask> Asks;
  size_t fail_at_ask = 0;  // this ask (from 1) is answered with an error; 0: none
  int64_t fail_find = 0;   // this entry's document cannot be read; 0: every one can

  // Four consecutive Ids share a second, so time alone cannot order them and a key needs the Id as
  // well. Months are taken as 28 days (2419200 s) to keep each date valid. Id 5000 is second 1250,
  // giving 2026-01-01T00:20:50+03:00; Ids 5001 to 5003 have the same time.
  static std::string TimeOf(int64_t id) {
    const int64_t second = id / 4;
    char time[40];
    std::snprintf(time, sizeof time, "2026-%02d-%02dT%02d:%02d:%02d+03:00",
                  static_cast<int>(1 + second / 2419200 % 12), static_cast<int>(1 + second / 86400 % 28),
                  static_cast<int>(second / 3600 % 24), static_cast<int>(second / 60 % 60),
                  static_cast<int>(second % 60));
    return time;
  }

  ArchiveWrite Add(ArchiveEntry&, std::string& error) override {
    error = "only read";
    return ArchiveWrite::Failed;
  }
  std::vector<ArchiveEntry> Page(const ArchiveFilter&, int, int, std::string& error) override {
    // ADD_FAILURE records the failure and goes on, so an error is returned as well.
    ADD_FAILURE() << "a page by offset was asked";
    error = "by offset";
    return {};
  }
  std::vector<ArchiveEntry> PageAt(const ArchiveFilter&, const ArchiveKey& key, ArchiveSide side, int limit,
                                   std::string& error) override {
    error.clear();
    EXPECT_EQ(side, ArchiveSide::Older);
    // The CSV's header line is no entry.
    Asks.push_back({limit, served_, json_ ? output_.Elements : std::max<int64_t>(output_.Lines - 1, 0)});
    // The ask was pushed just above, so its number equals the size: 1 fails the very first page.
    if (Asks.size() == fail_at_ask) {
      error = "сервер не ответил";
      return {};
    }
    // An Id of 0 in the key means no key yet: start from the newest entry.
    int64_t next = size_;
    if (key.Id != 0) {
      // Time and Id must come from the same entry; a real archive orders by both, and a mixed key
      // would skip or repeat entries.
      EXPECT_EQ(key.Time, TimeOf(key.Id)) << "the key is not the last entry's own";
      // Strictly older than the key. With 1000 entries and a limit of 100, the first page is 1000
      // to 901, the key is 901 and the next page starts at 900.
      next = key.Id - 1;
    }
    std::vector<ArchiveEntry> page;
    for (; next >= 1 && static_cast<int>(page.size()) < limit; --next) page.push_back(Listed(next));
    served_ += static_cast<int64_t>(page.size());
    // Lowest and highest Id of the page, in that order, since the page runs downwards. Ids start
    // at 1, so {0, 0} after an empty page lets no entry through Find.
    page_ = page.empty() ? std::pair<int64_t, int64_t>{0, 0} : std::pair{page.back().Id, page.front().Id};
    return page;
  }
  int Count(const ArchiveFilter&, std::string&) override {
    ADD_FAILURE() << "the entries were counted";
    return 0;
  }
  ArchiveFigures Figures(const ArchiveFilter&, const ArchiveCounted&, std::string&) override {
    ADD_FAILURE() << "the figures were asked";
    return {};
  }
  // Gives the entry with its document, which the rows of a page lack here. The board carries the
  // Id, so a test can tell that each listed identity came from its own entry.
  ArchiveLookup Find(int64_t id, ArchiveEntry& entry, std::string& error) override {
    // Only the page just served is being written: nothing of an earlier page is kept for later.
    EXPECT_TRUE(id >= page_.first && id <= page_.second) << "entry " << id << " is not on the page just read";
    if (id == fail_find) {
      error = "документ не прочитан";
      return ArchiveLookup::Failed;
    }
    entry = Listed(id);
    entry.Document = R"({"format": "kivmar-run/1", "identity": {"board": "B-)" + std::to_string(id) +
                     R"(", "simulated": false}, "channels": [{"index": 0, "average": 1.25}]})";
    return ArchiveLookup::Found;
  }
  std::string Where() const override { return "fake"; }

 private:
  // Built from the Id alone, so the row on a page and the entry from Find agree without anything
  // being stored, however large the archive pretends to be.
  static ArchiveEntry Listed(int64_t id) {
    ArchiveEntry entry;
    entry.Id = id;
    entry.Time = TimeOf(id);
    entry.Serial = "SN-" + std::to_string(id);
    entry.Operator = "Иванова";
    entry.Station = "st-04";
    entry.Verdict = entry.Judgement = "ГОДЕН";
    return entry;
  }

  int64_t size_;
  const CountingOutput& output_;
  bool json_;
  int64_t served_ = 0;
  std::pair<int64_t, int64_t> page_{0, 0};
};

// Parses options behind --journal. A parse error fails the test, so refused options have to go to
// ParseCommandLine directly.
CommandLine Journal(const std::vector<std::string>& options) {
  std::vector<std::string> args = {"--journal"};
  args.insert(args.end(), options.begin(), options.end());
  const CommandLine line = ParseCommandLine(args);
  EXPECT_EQ(line.Error, "");
  return line;
}

TEST(JournalStream, EachPageIsWrittenBeforeTheNextIsAskedWhateverTheArchiveHolds) {
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "csv");
    CountingOutput output;
    std::ostream out(&output);
    std::ostringstream err;
    const int64_t size = json ? 5000 : 20000;
    // The archive watches the same output the listing writes to; that is how an ask can compare
    // entries served with entries written.
    PagedArchive archive(size, output, json);
    EXPECT_EQ(iJournal_Entries_Print(
                  archive, Journal(json ? std::vector<std::string>{"--json"} : std::vector<std::string>{}),
                  out, err, 250),
              JOURNAL_PRINTED)
        << err.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(json ? output.Elements : output.Lines - 1, size);
    // Both sizes are multiples of 250, so the last page is full and one more ask, answered with
    // nothing, is needed to find the end: 5000 entries take 20 + 1 asks.
    ASSERT_EQ(archive.Asks.size(), static_cast<size_t>(size / 250 + 1));
    for (const PagedArchive::Ask& ask : archive.Asks) {
      EXPECT_EQ(ask.limit, 250);
      // ASSERT and not EXPECT, so that one fault is not reported again for dozens of further
      // pages.
      ASSERT_EQ(ask.written, ask.served) << "entries read were not written before the next page was asked";
    }
  }
}

TEST(JournalStream, LimitListsAtMostTheNewestEntriesAndAsksForNoMore) {
  struct Case {
    std::string limit;
    int64_t listed;
    std::vector<int> asked;
  };
  // 100 entries in pages of 30. Without a limit the fourth ask brings 10, short of 30, and ends
  // the listing. A limit of 31 asks for 30 and then 1; 100 asks for 10 last and stops because the
  // limit is reached, not because a page was short; 101 asks for 11 and gets 10. A huge limit
  // never widens an ask beyond the page size.
  const Case cases[] = {
      {"", 100, {30, 30, 30, 30}},
      {"1", 1, {1}},
      {"29", 29, {29}},
      {"30", 30, {30}},
      {"31", 31, {30, 1}},
      {"100", 100, {30, 30, 30, 10}},
      {"101", 100, {30, 30, 30, 11}},
      {"999999999999999999", 100, {30, 30, 30, 30}},
  };
  for (const Case& c : cases) {
    for (const bool json : {false, true}) {
      SCOPED_TRACE("--limit " + c.limit + (json ? " --json" : ""));
      std::vector<std::string> options;
      if (!c.limit.empty()) options = {"--limit", c.limit};
      if (json) options.push_back("--json");
      // The listing goes to a string stream here, so this counter stays at zero and the written
      // counts mean nothing; only the limits asked are checked.
      CountingOutput ignored;
      PagedArchive archive(100, ignored, json);
      std::ostringstream out, err;
      ASSERT_EQ(iJournal_Entries_Print(archive, Journal(options), out, err, 30), JOURNAL_PRINTED)
          << err.str();
      std::vector<int> asked;
      for (const PagedArchive::Ask& ask : archive.Asks) asked.push_back(ask.limit);
      EXPECT_EQ(asked, c.asked);
      // The newest first, one after another.
      std::vector<int64_t> ids;
      if (json) {
        for (const auto& entry : nlohmann::json::parse(out.str())) ids.push_back(entry["id"]);
      } else {
        std::istringstream rows(out.str());
        std::string row;
        // Drops the header; the Id is the first column of the rows after it.
        std::getline(rows, row);
        while (std::getline(rows, row)) ids.push_back(std::stoll(row.substr(0, row.find(','))));
      }
      ASSERT_EQ(static_cast<int64_t>(ids.size()), c.listed);
      for (size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], 100 - static_cast<int64_t>(i));
    }
  }
}

TEST(JournalStream, AnArchiveThatStopsAnsweringCutsTheListingAfterAWholeEntry) {
  struct Case {
    const char* name;
    bool json;
    size_t fail_at_ask;
    int64_t fail_find;
    int64_t written;  // entries out before the reason
  };
  // Pages of 100 out of 1000, newest first: failing on the third ask leaves 200 entries out. The
  // second page is 900 to 801, so a failure at 857 comes after 1000 to 858, which is 143 entries:
  // the whole first page and 43 of the second.
  const Case cases[] = {
      {"csv, the third page", false, 3, 0, 200},
      {"json, the third page", true, 3, 0, 200},
      {"json, a document on the second page", true, 0, 857, 143},
      {"csv, the first page", false, 1, 0, 0},
      {"json, the first page", true, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingOutput ignored;
    PagedArchive archive(1000, ignored, c.json);
    archive.fail_at_ask = c.fail_at_ask;
    archive.fail_find = c.fail_find;
    std::ostringstream out, err;
    EXPECT_EQ(iJournal_Entries_Print(
                  archive, Journal(c.json ? std::vector<std::string>{"--json"} : std::vector<std::string>{}),
                  out, err, 100),
              JOURNAL_ARCHIVE);
    EXPECT_NE(err.str().find("архив проверок не прочитан: "), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(c.fail_find ? "документ не прочитан" : "сервер не ответил"), std::string::npos);
    const std::string text = out.str();
    if (c.json) {
      // The array is left open, so no reader takes it for the whole listing; closed, it holds every
      // entry written, each whole.
      EXPECT_FALSE(nlohmann::json::accept(text));
      // Adding one bracket must be enough, so the cut text may not end in a comma. With nothing
      // written it still has to be an opened array.
      const nlohmann::json closed = nlohmann::json::parse(text + "]");
      ASSERT_EQ(static_cast<int64_t>(closed.size()), c.written);
      for (size_t i = 0; i < closed.size(); ++i)
        EXPECT_EQ(closed[i]["identity"]["board"], "B-" + std::to_string(1000 - i));
    } else {
      // Holds for a failing first page too, so the header is out even when no entry follows it.
      ASSERT_TRUE(text.ends_with('\n'));
      std::istringstream rows(text);
      std::string row;
      // Starts at -1 for the header, so the first entry is number 0 with Id 1000, and the final
      // value is the number of entries.
      int64_t listed = -1;
      for (; std::getline(rows, row); ++listed) {
        if (listed < 0) continue;  // the header
        EXPECT_TRUE(row.starts_with(std::to_string(1000 - listed) + ",") && row.ends_with(",ГОДЕН,,")) << row;
      }
      EXPECT_EQ(listed, c.written);
    }
  }
}

TEST(JournalStream, AnOutputThatStopsTakingTextEndsTheListingAtOnce) {
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "csv");
    CountingOutput output;
    output.refuse_after = 5000;  // within the first page
    std::ostream out(&output);
    std::ostringstream err;
    // A thousand pages' worth of entries, so reading on after the refusal would show plainly in
    // the number of asks.
    PagedArchive archive(100000, output, json);
    EXPECT_EQ(iJournal_Entries_Print(
                  archive, Journal(json ? std::vector<std::string>{"--json"} : std::vector<std::string>{}),
                  out, err, 100),
              JOURNAL_OUTPUT);
    EXPECT_NE(err.str().find("стандартный вывод не принимает текст"), std::string::npos) << err.str();
    EXPECT_EQ(archive.Asks.size(), 1u) << "the archive was read on for a reader that has gone";
  }
}

// A pipe whose reader has gone: the listing ends with its status, never by the signal.
TEST(JournalStream, APipeWithNoReaderIsTheOutputsStatusNotASignal) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // With the reading end closed, a write fails with EPIPE and raises SIGPIPE, whose default action
  // ends the process. Unless the listing deals with the signal, the test program dies here instead
  // of reporting a status.
  close(ends[0]);
  struct PipeOutput : std::streambuf {
    explicit PipeOutput(int fd) : fd_(fd) {}
    // Writes each character straight to the pipe, so the failure appears during the listing and
    // not in a later flush. A bare flush request counts as success.
    int overflow(int c) override {
      const char byte = static_cast<char>(c);
      return c == traits_type::eof() || write(fd_, &byte, 1) == 1 ? traits_type::not_eof(c)
                                                                  : traits_type::eof();
    }
    int fd_;
  } pipe_output(ends[1]);
  std::ostream out(&pipe_output);
  char folder[] = "/tmp/kivmar-journal-stream-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string url = std::string(folder) + "/archive.sqlite3";
  std::string error;
  {
    // The inner scope closes this connection before the listing opens its own.
    std::unique_ptr<Archive> archive = OpenArchive(url, "", error);
    ASSERT_TRUE(archive) << error;
    ArchiveEntry entry;
    entry.Uid = NewArchiveUid();
    entry.RunKey = NewArchiveUid();
    entry.Time = "2026-12-16T11:00:00+03:00";
    entry.Serial = "SN-PIPE";
    entry.Verdict = entry.Judgement = "ГОДЕН";
    entry.Document = "{}";
    ASSERT_EQ(archive->Add(entry, error), ArchiveWrite::Stored) << error;
  }
  CommandLine line = Journal({"--archive", url});
  std::ostringstream err;
  // iJournal_Print takes its archive from this option, so the parsed line's URL has to be set here
  // as well.
  vArchive_Set_Option(url);
  EXPECT_EQ(iJournal_Print(line, out, err), JOURNAL_OUTPUT);
  // Cleared before the folder goes, so later tests do not inherit the path.
  vArchive_Set_Option("");
  close(ends[1]);
  std::filesystem::remove_all(folder);
}

// Both back ends, with pages of three so that instants shared by several entries fall across
// pages.
enum class Backend { Sqlite, Postgresql };

// Runs the same entries and the same checks over either back end. The tests compare the stream
// with Whole, read from the same archive, so no Ids or times are written into the expectations.
class JournalStreamArchive : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/kivmar-journal-stream-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    url_ = folder_ + "/archive.sqlite3";
    if (GetParam() == Backend::Postgresql) {
      std::string error;
      // A new database for each test on one shared server, so entries of other tests cannot appear
      // in the listing. The folder is still needed for the spool file.
      url_ = PgTestServer::Shared().NewDatabase(error);
      ASSERT_FALSE(url_.empty()) << error;
    }
    std::string error;
    archive_ = OpenArchive(url_, folder_ + "/spool.sqlite3", error);
    ASSERT_TRUE(archive_) << error;
    // Fourteen entries, three to an instant, one of them written in another time zone.
    for (int i = 0; i < 14; ++i) {
      ArchiveEntry entry;
      entry.Uid = NewArchiveUid();
      entry.RunKey = NewArchiveUid();
      char time[40];
      // i / 3 is the second and 14 + i / 6 the day: entries 0 to 2 are at 10:00:00 on the 14th, 3
      // to 5 at 10:00:01, 6 to 8 at 10:00:02 on the 15th, and 12 and 13 at 10:00:04 on the 16th.
      std::snprintf(time, sizeof time, "2026-12-%02dT10:00:%02d+03:00", 14 + i / 6, i / 3);
      // 12:00:02+05:00 is the same instant as 10:00:02+03:00, so entry 7 belongs between 6 and 8.
      // Sorting the times as text would put it after entries 9 to 11.
      entry.Time = i == 7 ? "2026-12-15T12:00:02+05:00" : time;
      entry.Serial = (i % 2 ? "SN-ODD-" : "SN-EVEN-") + std::to_string(i);
      entry.Operator = "Петров";
      entry.Station = "st-0" + std::to_string(i % 3);
      // Entries 3, 7 and 11 fail, the other eleven pass.
      entry.Verdict = entry.Judgement = i % 4 == 3 ? "НЕ ГОДЕН" : "ГОДЕН";
      entry.Document = R"({"format": "kivmar-run/1", "identity": {"board": "B-)" + entry.Serial +
                       R"(", "simulated": false}, "channels": []})";
      ASSERT_EQ(archive_->Add(entry, error), ArchiveWrite::Stored) << error;
    }
  }
  void TearDown() override {
    // The archive is closed first, as its files are in the folder about to be removed.
    archive_.reset();
    std::filesystem::remove_all(folder_);
  }

  // The entries the offset pages give, all at once: what the stream must list.
  std::vector<ArchiveEntry> Whole(const CommandLine& line, size_t limit) {
    // Copied field by field, without the operator or --simulated: a case using either would be
    // compared with an unfiltered list until it is added here.
    ArchiveFilter filter;
    filter.SerialPart = line.Serial;
    filter.Station = line.Station;
    filter.Verdict = line.Verdict;
    filter.Since = line.Since;
    filter.Until = line.Until;
    std::string error;
    // One page of up to 1000 takes in the fourteen entries, so paging plays no part in the
    // expected list.
    std::vector<ArchiveEntry> all = archive_->Page(filter, 0, 1000, error);
    EXPECT_EQ(error, "");
    if (all.size() > limit) all.resize(limit);
    return all;
  }

  std::string folder_, url_;
  std::unique_ptr<Archive> archive_;
};

TEST_P(JournalStreamArchive, ListsWhatTheWholeListHoldsInItsOrderAndFormat) {
  using V = std::vector<std::string>;
  struct Case {
    V options;
    size_t limit;  // what --limit lets through
  };
  // 99 stands for no limit, being more than the fourteen entries. With pages of three, limits 3
  // and 4 end exactly on a page and one entry past it, and 14 and 15 sit at and just beyond the
  // end. The --until case cuts inside an instant: of the six entries on the 14th it takes 5, 4, 3
  // and 2.
  const Case cases[] = {
      {{}, 99},
      {{"--limit", "1"}, 1},
      {{"--limit", "3"}, 3},
      {{"--limit", "4"}, 4},
      {{"--limit", "14"}, 14},
      {{"--limit", "15"}, 15},
      {{"--serial", "ODD", "--limit", "5"}, 5},
      {{"--since", "2026-12-15", "--verdict", "ГОДЕН"}, 99},
      {{"--until", "2026-12-14", "--limit", "4"}, 4},
      {{"--station", "st-01"}, 99},
  };
  for (const Case& c : cases) {
    V options = c.options;
    const std::vector<ArchiveEntry> expected = Whole(Journal(options), c.limit);
    // Two empty listings would agree and prove nothing about the filter.
    ASSERT_FALSE(expected.empty());
    std::string trace;
    for (const std::string& option : options) trace += option + " ";
    SCOPED_TRACE(trace);

    std::ostringstream csv, err;
    // Three to a page: the newest page is entries 13, 12 and 11, so the next one has to resume in
    // the middle of an instant, after 11 and before 10 and 9.
    ASSERT_EQ(iJournal_Entries_Print(*archive_, Journal(options), csv, err, 3), JOURNAL_PRINTED) << err.str();
    std::string rows = sJournal_Csv_Header().substr(3);
    for (const ArchiveEntry& e : expected) rows += sJournal_Csv_Row(e);
    EXPECT_EQ(csv.str(), rows);

    options.push_back("--json");
    std::ostringstream json;
    ASSERT_EQ(iJournal_Entries_Print(*archive_, Journal(options), json, err, 3), JOURNAL_PRINTED)
        << err.str();
    // The ordered type keeps the keys as they were printed; the plain one sorts them, and the dump
    // compared below would differ.
    const ojson entries = ojson::parse(json.str());
    // Written entry by entry, it reads as the one array printed whole.
    EXPECT_EQ(json.str(), entries.dump(2) + "\n");
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(entries[i]["id"], expected[i].Id);
      EXPECT_EQ(entries[i]["identity"]["board"], "B-" + expected[i].Serial);
    }
  }
}

TEST_P(JournalStreamArchive, NoEntryMatchingIsAnEmptyListing) {
  std::ostringstream json, csv, err;
  EXPECT_EQ(iJournal_Entries_Print(*archive_, Journal({"--serial", "NO-SUCH", "--json"}), json, err, 3),
            JOURNAL_PRINTED);
  // Brackets on one line, as an empty array is dumped, so the opening bracket cannot be written
  // with its newline before it is known whether an entry follows.
  EXPECT_EQ(json.str(), "[]\n");
  EXPECT_EQ(iJournal_Entries_Print(*archive_, Journal({"--serial", "NO-SUCH"}), csv, err, 3),
            JOURNAL_PRINTED);
  EXPECT_EQ(csv.str(), sJournal_Csv_Header().substr(3));
  EXPECT_EQ(err.str(), "");
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, JournalStreamArchive,
                         testing::Values(Backend::Sqlite, Backend::Postgresql),
                         [](const testing::TestParamInfo<Backend>& info) {
                           return info.param == Backend::Sqlite ? "Sqlite" : "Postgresql";
                         });

// The archive as the listing asks it, with something done before a given page is asked.
class ArchiveStoppedAt : public ForwardingArchive {
 public:
  // Holds a reference to the real archive, which has to outlive this wrapper. stop is run once,
  // just before the page of that number, counted from 1.
  ArchiveStoppedAt(Archive& archive, size_t page, std::function<void()> stop)
      : ForwardingArchive(archive), page_(page), stop_(std::move(stop)) {}
  std::vector<ArchiveEntry> PageAt(const ArchiveFilter& filter, const ArchiveKey& key, ArchiveSide side,
                                   int limit, std::string& error) override {
    if (++asked_ == page_) stop_();
    // The page is still asked for after stop, so the error the listing sees is the archive's own
    // and not one made up here.
    return ForwardingArchive::PageAt(filter, key, side, limit, error);
  }

 private:
  size_t page_, asked_ = 0;
  std::function<void()> stop_;
};

// A fixture of its own, so that the test below can be instantiated for PostgreSQL alone: a SQLite
// file has no server to stop.
class JournalStreamServer : public JournalStreamArchive {};

TEST_P(JournalStreamServer, AServerThatStopsBetweenPagesEndsTheListingWithTheArchivesStatus) {
  // Read while the server still runs; six is the two pages of three that get out before the third
  // ask.
  const std::vector<ArchiveEntry> expected = Whole(Journal({}), 6);
  PgTestServer& server = PgTestServer::Shared();
  std::string error;
  ArchiveStoppedAt stopping(*archive_, 3, [&] { EXPECT_TRUE(server.Stop(error)) << error; });
  std::ostringstream out, err;
  const int status = iJournal_Entries_Print(stopping, Journal({"--json"}), out, err, 3);
  // Started again before any check that could leave the test early, because the server is shared
  // and the tests after this one need it.
  EXPECT_TRUE(server.Start(error)) << error;
  EXPECT_EQ(status, JOURNAL_ARCHIVE);
  EXPECT_NE(err.str().find("архив проверок не прочитан: "), std::string::npos) << err.str();
  // The two pages read, whole, in an array left open.
  EXPECT_FALSE(nlohmann::json::accept(out.str()));
  // The listing stops right after an entry with no comma, so a closing bracket makes it valid and
  // each entry in it can be read.
  const nlohmann::json read = nlohmann::json::parse(out.str() + "\n]");
  ASSERT_EQ(read.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(read[i]["id"], expected[i].Id);
}

INSTANTIATE_TEST_SUITE_P(Server, JournalStreamServer, testing::Values(Backend::Postgresql),
                         [](const testing::TestParamInfo<Backend>&) { return "Postgresql"; });

TEST(JournalOptions, LimitTakesAWholeNumberFromOneAndBelongsToTheListing) {
  EXPECT_EQ(ParseCommandLine({"--journal", "--limit", "25"}).Limit, "25");
  // The value may also be joined to the option by an equals sign.
  EXPECT_EQ(ParseCommandLine({"--journal", "--limit=1", "--json"}).Limit, "1");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Only digits with a value of at least 1 pass: no sign, fraction, word or leading space. The
  // doubled space in one message is the refused value's own. Nineteen digits are too many, while
  // the eighteen nines used in the limit test above are accepted. An absent value and an empty one
  // give the same message.
  const Case cases[] = {
      {{"--journal", "--limit", "0"}, "--limit needs a number of entries from 1, not 0"},
      {{"--journal", "--limit", "000"}, "--limit needs a number of entries from 1, not 000"},
      {{"--journal", "--limit", "-5"}, "--limit needs a number of entries from 1, not -5"},
      {{"--journal", "--limit", "+5"}, "--limit needs a number of entries from 1, not +5"},
      {{"--journal", "--limit", "2.5"}, "--limit needs a number of entries from 1, not 2.5"},
      {{"--journal", "--limit", "ten"}, "--limit needs a number of entries from 1, not ten"},
      {{"--journal", "--limit", " 5"}, "--limit needs a number of entries from 1, not  5"},
      {{"--journal", "--limit", "1234567890123456789"},
       "--limit needs a number of entries from 1, not 1234567890123456789"},
      {{"--journal", "--limit"}, "--limit needs a value"},
      {{"--journal", "--limit="}, "--limit needs a value"},
      {{"--journal", "--limit", "5", "--limit", "6"}, "--limit given more than once"},
      {{"--limit", "5"}, "--limit needs --journal"},
      {{"--batch", "--limit", "5"}, "--limit needs --journal"},
      {{"--journal", "--entry", "4", "--limit", "2"},
       "--entry prints one entry: it takes no --serial, --operator, --station, --verdict, --since, --until, "
       "--limit or --simulated"},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& arg : c.args) trace += arg + " ";
    SCOPED_TRACE(trace);
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.Error, c.error);
    std::ostringstream out, err;
    // A parse error is carried in the line and acted on here: the usage status comes back and the
    // message goes to the error output, leaving standard output empty for whoever reads the
    // listing.
    EXPECT_EQ(iCommand_Line_Apply(line, out, err), EXIT_USAGE);
    // Compares the beginning only, so further text may follow the first line.
    EXPECT_TRUE(err.str().starts_with("Kivmar_ADC: " + c.error + "\n")) << err.str();
    EXPECT_EQ(out.str(), "");
  }
}

}  // namespace
