// The journal window's view of the archive: a reader on a thread of its own with its own
// connection, pages by key either way that list exactly the rows the offset pages listed, a key
// between rows, the figures as the window shows them; and the export, page after page by key.
#include "app/journal_source.h"
#include "support/fake_archive.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <thread>

#include "records/verdict.h"

namespace {

class JournalSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/kivmar-journal-source-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    url_ = folder_ + "/archive.sqlite3";
    std::string error;
    archive_ = OpenArchive(url_, "", error);
    ASSERT_TRUE(archive_) << error;
    // 23 entries over the day, three of them in one second (their order is their Id's), every
    // fourth НЕ ГОДЕН with channel 7 failing.
    for (int n = 0; n < 23; ++n) {
      ArchiveEntry entry;
      entry.Uid = NewArchiveUid();
      entry.RunKey = NewArchiveUid();
      const int minute = n >= 10 && n <= 12 ? 10 : n;
      entry.Time =
          "2026-12-16T10:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ":00+03:00";
      entry.Serial = "SN-" + std::to_string(n % 17);
      entry.Operator = "Иванов";
      entry.Station = "st-04";
      entry.Verdict = n % 4 == 0 ? VERDICT_FAILED : VERDICT_PASSED;
      entry.Judgement = entry.Verdict;
      if (n % 4 == 0) {
        entry.FailedChannels = {7};
        entry.FailedTolerances = {"Uразбр. макс."};
      }
      entry.Document = "{}";
      ASSERT_EQ(archive_->Add(entry, error), ArchiveWrite::Stored) << error;
    }
  }
  void TearDown() override {
    archive_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  ArchiveOpener Opener() const {
    return [url = url_](std::string& error) { return OpenArchive(url, "", error); };
  }

  // Every row under the filter as the offset pages listed them.
  std::vector<int64_t> ByOffset(const TJournalFilter& filter, int limit) {
    std::vector<int64_t> ids;
    std::string error;
    for (int offset = 0;; offset += limit) {
      const std::vector<ArchiveEntry> page = archive_->Page(Archive_Filter_Of(filter), offset, limit, error);
      EXPECT_EQ(error, "");
      for (const ArchiveEntry& entry : page) ids.push_back(entry.Id);
      if (static_cast<int>(page.size()) < limit) return ids;
    }
  }

  std::string folder_, url_;
  std::unique_ptr<Archive> archive_;
};

TEST_F(JournalSourceTest, AReaderOnAThreadOfItsOwnPagesByKeyBothWaysAsTheOffsetPagesDid) {
  TArchiveJournal journal(nullptr, Opener());
  const TJournalFilter filters[] = {{}, {"SN-1", "", "", "", ""}, {"", "", VERDICT_FAILED, "", ""}};
  for (const TJournalFilter& filter : filters) {
    SCOPED_TRACE(filter.SerialPart + "/" + filter.Verdict);
    const std::vector<int64_t> expected = ByOffset(filter, 4);
    ASSERT_GE(expected.size(), 4u);
    std::vector<int64_t> older, newer;
    std::string error;
    // As the window asks: a reader made, used and destroyed on a thread that is not this one.
    std::thread lane([&] {
      std::unique_ptr<TJournalReader> reader = journal.NewReader(error);
      if (!reader) return;
      TJournalKey key;
      for (int guard = 0; guard < 50; ++guard) {
        const std::vector<TJournalRow> page = reader->Rows(filter, key, TJournalSide::Older, 4, error);
        for (const TJournalRow& row : page) older.push_back(row.Id);
        if (page.size() < 4 || !error.empty()) break;
        key = {page.back().Time, page.back().Id};
      }
      key = {};
      for (int guard = 0; guard < 50; ++guard) {
        const std::vector<TJournalRow> page = reader->Rows(filter, key, TJournalSide::Newer, 4, error);
        // Newest first whichever the side: each page goes before the ones read so far.
        std::vector<int64_t> ids;
        for (const TJournalRow& row : page) ids.push_back(row.Id);
        newer.insert(newer.begin(), ids.begin(), ids.end());
        if (page.size() < 4 || !error.empty()) break;
        key = {page.front().Time, page.front().Id};
      }
    });
    lane.join();
    ASSERT_EQ(error, "");
    EXPECT_EQ(older, expected);
    EXPECT_EQ(newer, expected);
  }
}

TEST_F(JournalSourceTest, AKeyBetweenRowsStandsJustBeforeTheRowsOfItsTime) {
  TArchiveJournal journal(nullptr, Opener());
  std::string error;
  std::unique_ptr<TJournalReader> reader = journal.NewReader(error);
  ASSERT_TRUE(reader) << error;
  // The largest Id at 10:10: the three entries of that second first, then the older ones.
  const TJournalKey between{"2026-12-16T10:10:00+03:00", std::numeric_limits<int64_t>::max()};
  const std::vector<TJournalRow> page = reader->Rows({}, between, TJournalSide::Older, 5, error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(page.size(), 5u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(page[static_cast<size_t>(i)].Time, "2026-12-16T10:10:00+03:00") << i;
  EXPECT_GT(page[0].Id, page[1].Id);
  EXPECT_EQ(page[3].Time, "2026-12-16T10:09:00+03:00");
  const std::vector<int64_t> all = ByOffset({}, 100);
  const auto at = std::find(all.begin(), all.end(), page[0].Id);
  ASSERT_NE(at, all.end());
  for (size_t i = 0; i < page.size(); ++i) EXPECT_EQ(page[i].Id, *(at + static_cast<long>(i))) << i;
}

TEST_F(JournalSourceTest, TheReaderCountsAndFiguresAsTheWindowShowsThem) {
  TArchiveJournal journal(nullptr, Opener());
  std::string error;
  std::unique_ptr<TJournalReader> reader = journal.NewReader(error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->Count({}, error), 23);
  EXPECT_EQ(reader->Count({"", "", VERDICT_FAILED, "", ""}, error), 6);
  const TJournalFigures figures = reader->Figures({}, error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(figures.Boards, 17);
  ASSERT_FALSE(figures.ChannelFailures.empty());
  EXPECT_EQ(figures.ChannelFailures[0], (std::pair<std::string, int>{"Канал 7", 6}));
}

TEST(JournalSourceReader, AJournalThatCannotBeOpenedGivesNoReaderAndSaysWhy) {
  TArchiveJournal journal(nullptr, [](std::string& error) -> std::unique_ptr<Archive> {
    error = "Сервер архива недоступен";
    return nullptr;
  });
  std::string error;
  EXPECT_EQ(journal.NewReader(error), nullptr);
  EXPECT_EQ(error, "Сервер архива недоступен");
}

// An archive in memory whose pages by offset are refused: the export must page by key. A server
// that stops answering fails from the page stall_at on.
class KeyedOnlyArchive : public FakeArchive {
 public:
  explicit KeyedOnlyArchive(int entries) {
    for (int n = 0; n < entries; ++n) {
      ArchiveEntry entry;
      entry.Id = entries - n;  // newest first: all in one second, so the highest Id
      entry.Time = "2026-12-16T10:00:00+03:00";
      entry.Serial = "SN-" + std::to_string(entry.Id);
      entry.Verdict = "ГОДЕН";
      all.push_back(entry);
    }
  }
  ArchiveWrite Add(ArchiveEntry&, std::string& error) override {
    error = "только чтение";
    return ArchiveWrite::Failed;
  }
  std::vector<ArchiveEntry> Page(const ArchiveFilter&, int, int, std::string& error) override {
    ++offset_pages;
    error = "страницы по смещению не читаются";
    return {};
  }
  std::vector<ArchiveEntry> PageAt(const ArchiveFilter&, const ArchiveKey& key, ArchiveSide side, int limit,
                                   std::string& error) override {
    error.clear();
    keys.push_back(key);
    if (keys.size() > stall_at) {
      error = "сервер архива не ответил за 10 с";
      return {};
    }
    std::vector<ArchiveEntry> page;
    if (side != ArchiveSide::Older) return page;
    for (const ArchiveEntry& entry : all)  // one time: the order is the Id's
      if ((key.Id == 0 || entry.Id < key.Id) && static_cast<int>(page.size()) < limit) page.push_back(entry);
    return page;
  }
  int Count(const ArchiveFilter&, std::string& error) override {
    error.clear();
    return static_cast<int>(all.size());
  }
  ArchiveFigures Figures(const ArchiveFilter&, const ArchiveCounted&, std::string& error) override {
    error.clear();
    return {};
  }
  ArchiveLookup Find(int64_t, ArchiveEntry&, std::string& error) override {
    error = "нет";
    return ArchiveLookup::Absent;
  }
  std::string Where() const override { return "память"; }

  std::vector<ArchiveEntry> all;
  std::vector<ArchiveKey> keys;
  int offset_pages = 0;
  size_t stall_at = std::numeric_limits<size_t>::max();  // pages answered before the server stalls
};

TEST(JournalSourceExport, EveryRowIsExportedOncePageAfterPageByKey) {
  char folder[] = "/tmp/kivmar-journal-export-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/journal.csv";
  auto archive = std::make_unique<KeyedOnlyArchive>(2345);
  KeyedOnlyArchive& kept = *archive;
  TArchiveJournalReader reader(std::move(archive));
  std::string error;
  ASSERT_TRUE(reader.Export({}, path, error)) << error;
  EXPECT_EQ(kept.offset_pages, 0);
  ASSERT_EQ(kept.keys.size(), 3u);
  EXPECT_EQ(kept.keys[0].Id, 0);
  EXPECT_EQ(kept.keys[1].Id, 2345 - 999) << "after the last row of the first page";
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  EXPECT_NE(line.find("Запись,Дата и время"), std::string::npos) << line;
  int64_t expected = 2345;
  while (std::getline(file, line)) {
    ASSERT_EQ(line.substr(0, line.find(',')), std::to_string(expected))
        << "in order, none twice, none left out";
    --expected;
  }
  EXPECT_EQ(expected, 0);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

TEST(JournalSourceExport, AServerThatStallsMidwayLeavesTheFileAsItWas) {
  char folder[] = "/tmp/kivmar-journal-export-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/journal.csv";
  std::ofstream(path) << "прежний журнал\n";
  auto archive = std::make_unique<KeyedOnlyArchive>(2345);
  archive->stall_at = 1;  // the first page of a thousand rows comes, then none
  TArchiveJournalReader reader(std::move(archive));
  std::string error;
  EXPECT_FALSE(reader.Export({}, path, error));
  EXPECT_NE(error.find("не ответил за 10 с"), std::string::npos) << error;
  std::ifstream file(path);
  const std::string kept((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "прежний журнал\n") << "never half a journal";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary file left";
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
