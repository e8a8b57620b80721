// --journal without a window: simulated runs are listed on request with what their figures
// judged and what failed, while the plain listing stays as it was.
#include "app/batch/journal_print.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "app/archive_station.h"
#include "app/journal_source.h"

namespace {

class JournalPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/kivmar-journal-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    const std::string url = folder_ + "/archive.sqlite3";
    std::string error;
    std::unique_ptr<Archive> archive = OpenArchive(url, "", error);
    ASSERT_TRUE(archive) << error;
    Add(*archive, "SN-REAL", "НЕ ГОДЕН", "НЕ ГОДЕН", {5}, {"Uразбр. макс."}, "2026-12-16T11:00:00+03:00");
    Add(*archive, "SN-SIM-BAD", "ИМИТАЦИЯ", "НЕ ГОДЕН", {12, 13}, {"Uразбр. макс.", "Uсчит."},
        "2026-12-16T12:00:00+03:00");
    Add(*archive, "SN-SIM-GOOD", "ИМИТАЦИЯ", "ГОДЕН", {}, {}, "2026-12-16T13:00:00+03:00");
    vArchive_Set_Option(url);
  }
  void TearDown() override {
    vArchive_Set_Option("");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // The run keys stored, by serial.
  std::map<std::string, std::string> keys_;

  void Add(Archive& archive, const std::string& serial, const std::string& verdict, const std::string& judgement,
           const std::vector<int>& channels, const std::vector<std::string>& tolerances,
           const std::string& time) {
    ArchiveEntry entry;
    entry.Uid = NewArchiveUid();
    entry.RunKey = NewArchiveUid();
    entry.Time = time;
    entry.Serial = serial;
    entry.Verdict = verdict;
    entry.Judgement = judgement;
    entry.FailedChannels = channels;
    entry.FailedTolerances = tolerances;
    entry.Document = "{}";
    keys_[serial] = entry.RunKey;
    std::string error;
    ASSERT_EQ(archive.Add(entry, error), ArchiveWrite::Stored) << error;
  }

  static std::string Print(const std::vector<std::string>& args) {
    const CommandLine line = ParseCommandLine(args);
    EXPECT_EQ(line.Error, "");
    std::ostringstream out, err;
    EXPECT_EQ(iJournal_Print(line, out, err), 0) << err.str();
    return out.str();
  }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string folder_;
};

TEST_F(JournalPrintTest, SimulatedEntriesAreListedOnRequestWithTheirJudgementAndFailures) {
  const std::vector<std::string> lines = Lines(Print({"--journal", "--simulated"}));
  ASSERT_EQ(lines.size(), 3u);
  const std::string header = sJournal_Csv_Header().substr(3);
  EXPECT_EQ(lines[0], header.substr(0, header.size() - 1) + ",Итог по показаниям,Каналы вне допуска,Нарушенные допуски");
  EXPECT_NE(lines[1].find("SN-SIM-GOOD"), std::string::npos);
  EXPECT_TRUE(lines[1].ends_with(",ГОДЕН,,")) << lines[1];
  EXPECT_NE(lines[2].find("SN-SIM-BAD"), std::string::npos);
  EXPECT_TRUE(lines[2].ends_with(",НЕ ГОДЕН,12 13,Uразбр. макс.; Uсчит.")) << lines[2];

  const nlohmann::json entries = nlohmann::json::parse(Print({"--journal", "--simulated", "--json"}));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1]["serial"], "SN-SIM-BAD");
  EXPECT_EQ(entries[1]["verdict"], "ИМИТАЦИЯ");
  EXPECT_EQ(entries[1]["judgement"], "НЕ ГОДЕН");
  EXPECT_EQ(entries[1]["run_key"], keys_["SN-SIM-BAD"]);
  EXPECT_EQ(entries[1]["failed_channels"], nlohmann::json({12, 13}));
  EXPECT_EQ(entries[1]["failed_tolerances"], nlohmann::json({"Uразбр. макс.", "Uсчит."}));
}

TEST_F(JournalPrintTest, WithoutTheRequestEveryEntryIsListedAsBefore) {
  const std::vector<std::string> lines = Lines(Print({"--journal"}));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0] + "\n", sJournal_Csv_Header().substr(3));
  EXPECT_NE(lines[3].find("SN-REAL"), std::string::npos);
}

TEST(JournalOptions, SimulatedBelongsToTheJournal) {
  EXPECT_TRUE(ParseCommandLine({"--journal", "--simulated"}).Simulated);
  EXPECT_FALSE(ParseCommandLine({"--journal"}).Simulated);
  EXPECT_EQ(ParseCommandLine({"--simulated"}).Error, "--simulated needs --journal");
  EXPECT_EQ(ParseCommandLine({"--batch", "--simulated"}).Error, "--simulated needs --journal");
}

}  // namespace
