// What the archive did with a result's entry, told in the same words by the window's report, the
// journal's reprint and the batch mode.
#include "app/archive_outcome.h"
#include "support/fake_archive.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/journal_source.h"
#include "records/archive_record.h"
#include "records/records_fixture.h"

namespace {

// An archive that holds one entry and answers every new one as the test says.
class AnsweringArchive : public FakeArchive {
 public:
  AnsweringArchive(ArchiveEntry held, ArchiveWrite answer, std::string why)
      : held_(std::move(held)), answer_(answer), why_(std::move(why)) {}
  ArchiveWrite Add(ArchiveEntry& entry, std::string& error) override {
    Added.push_back(entry);
    error = why_;
    return answer_;
  }
  std::vector<ArchiveEntry> Page(const ArchiveFilter&, int, int, std::string&) override { return {}; }
  std::vector<ArchiveEntry> PageAt(const ArchiveFilter&, const ArchiveKey&, ArchiveSide, int,
                                   std::string&) override {
    return {};
  }
  int Count(const ArchiveFilter&, std::string&) override { return 1; }
  ArchiveFigures Figures(const ArchiveFilter&, const ArchiveCounted&, std::string&) override { return {}; }
  ArchiveLookup Find(int64_t id, ArchiveEntry& entry, std::string&) override {
    if (id != 1) return ArchiveLookup::Absent;
    entry = held_;
    return ArchiveLookup::Found;
  }
  std::string Where() const override { return "answering"; }

  std::vector<ArchiveEntry> Added;

 private:
  ArchiveEntry held_;
  ArchiveWrite answer_;
  std::string why_;
};

class ArchiveOutcome : public RecordsFixture {
 protected:
  // The journal's reprint of the run just stopped, into an archive that answers so.
  AnsweringArchive& Reprint(ArchiveWrite answer, const std::string& why, const std::string& path) {
    RunResult result = *RunRecord.Result;
    result.Serial = "SN-3";
    auto archive = std::make_unique<AnsweringArchive>(Archive_Entry_Of(result), answer, why);
    AnsweringArchive& kept = *archive;
    journal_ = std::make_unique<TArchiveJournal>(std::move(archive));
    Backend->DialogAnswers = {path};
    journal_->Reprint(1);
    return kept;
  }

  void SetUp() override {
    RecordsFixture::SetUp();
    vOpen_On(DefaultSimScenario());
    vRun_Stopped_At(3);
    ASSERT_TRUE(RunRecord.Result.has_value());
  }

  std::unique_ptr<TArchiveJournal> journal_;
};

// The reprint is a report written like the window's: its failure reads as the window's does.
TEST_F(ArchiveOutcome, AReprintTheArchiveRefusedIsToldInTheReportsWords) {
  const std::string path = (Folder / "again.pdf").string();
  AnsweringArchive& archive = Reprint(ArchiveWrite::Failed, "диск полон", path);
  ASSERT_EQ(Backend->Boxes.size(), 1u);
  EXPECT_EQ(Backend->Boxes[0].Caption, "Ошибка!");
  EXPECT_EQ(Backend->Boxes[0].Icon(), MB_ICONERROR);
  EXPECT_EQ(Backend->Boxes[0].Text, "Отчет записан, но в архив проверок не внесен: диск полон");
  EXPECT_TRUE(std::filesystem::exists(path));
  ASSERT_EQ(archive.Added.size(), 1u);
  EXPECT_EQ(archive.Added[0].Files, std::vector<std::string>{path});
}

// A spooled entry is a notice, told once a session however the report was written; a failure is
// told every time.
TEST_F(ArchiveOutcome, TheSpoolIsToldOnceASessionAndAFailureEveryTime) {
  const std::string spooled = std::string(kArchiveSpooledMessage) + " (сервер: нет связи)";
  Reprint(ArchiveWrite::Spooled, spooled, (Folder / "a.pdf").string());
  Reprint(ArchiveWrite::Spooled, spooled, (Folder / "b.pdf").string());
  ASSERT_EQ(Backend->Boxes.size(), 1u) << "the first notice of this process";
  vArchive_Outcome_Show(ArchiveWrite::Spooled, spooled);
  ASSERT_EQ(Backend->Boxes.size(), 1u);
  EXPECT_EQ(Backend->Boxes[0].Caption, "Уведомление");
  EXPECT_EQ(Backend->Boxes[0].Icon(), MB_ICONWARNING);
  EXPECT_EQ(Backend->Boxes[0].Text, kArchiveSpooledMessage) << "the operator reads no technical reason";
  vArchive_Outcome_Show(ArchiveWrite::Failed, "x");
  vArchive_Outcome_Show(ArchiveWrite::Failed, "y");
  vArchive_Outcome_Show(ArchiveWrite::Stored, "");
  ASSERT_EQ(Backend->Boxes.size(), 3u);
  EXPECT_EQ(Backend->Boxes[2].Text, "Отчет записан, но в архив проверок не внесен: y");
}

// The batch mode's line on standard error, and whether the entry counts as written.
TEST_F(ArchiveOutcome, TheBatchModeTellsEachOutcomeOnItsOwnLine) {
  const std::string spooled = std::string(kArchiveSpooledMessage) + " (сервер: нет связи)";
  const struct {
    ArchiveWrite Write;
    std::string Error, Line;
    bool Kept;
  } cases[] = {
      {ArchiveWrite::Stored, "", "", true},
      {ArchiveWrite::Spooled, spooled, "Kivmar_ADC: " + spooled + "\n", true},
      {ArchiveWrite::Failed, "диск полон", "Kivmar_ADC: результат не внесен в архив проверок: диск полон\n",
       false},
  };
  for (const auto& c : cases) {
    std::ostringstream err;
    EXPECT_EQ(bArchive_Outcome_Print(c.Write, c.Error, err), c.Kept) << c.Line;
    EXPECT_EQ(err.str(), c.Line);
  }
  EXPECT_TRUE(Backend->Boxes.empty()) << "the batch mode shows no box";
}

}  // namespace
