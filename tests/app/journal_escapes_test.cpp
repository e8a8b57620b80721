// --journal on standard output: a serial typed with control characters is printed as escapes,
// never acting on the terminal, and a field that a spreadsheet would run is written as text.
#include "app/batch/journal_print.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "app/archive_station.h"
#include "records/records_fixture.h"

namespace {

// Writes one finished run with a hostile serial into an archive inside the fixture's folder, then
// prints the journal as CSV and as JSON and checks both texts. SetUp must point the archive option
// at that file before a test writes or prints, since both go through it.
class JournalPrint : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    vArchive_Set_Option((Folder / "archive.sqlite3").string());
  }
  void TearDown() override {
    vArchive_Set_Option("");
    RecordsFixture::TearDown();
  }

  std::string Print(bool json) {
    CommandLine line;
    line.Journal = true;
    line.Json = json;
    std::ostringstream out, err;
    EXPECT_EQ(iJournal_Print(line, out, err), 0) << err.str();
    return out.str();
  }

  // Newline is allowed because it ends the printed rows.
  static void vExpect_No_Control(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      EXPECT_FALSE((c < 0x20 && c != '\n') || c == 0x7F) << "a raw control byte " << int(c) << " at " << i;
      // In UTF-8, U+0080 to U+009F are 0xC2 followed by 0x80 to 0x9F; the mask keeps the top three
      // bits, so C2 9B is caught while C2 A0 passes.
      EXPECT_FALSE(c == 0xC2 && i + 1 < text.size() &&
                   (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80)
          << "a raw C1 control at " << i;
    }
  }
};

TEST_F(JournalPrint, ControlCharactersArePrintedAsEscapes) {
  vOpen_On(DefaultSimScenario());
  vRun_Stopped_At(3);
  ASSERT_TRUE(RunRecord.Result.has_value());
  RunResult result = *RunRecord.Result;
  // The literal is split after \x9B because a hex escape takes every hex digit that follows and
  // would swallow the 31.
  const std::string serial =
      "=SN\x1b[2J\rX\\y\x7f"
      "\xC2\x9B"
      "31m\ttab\nline";
  result.Serial = serial;
  result.Operator = "Иванов";
  std::string error;
  ASSERT_NE(eArchive_Station_Write(result, error), ArchiveWrite::Failed) << error;

  const std::string csv = Print(false);
  vExpect_No_Control(csv);
  // The apostrophe keeps the leading = from starting a formula, and the typed backslash is doubled
  // so it cannot be mistaken for an escape.
  EXPECT_NE(csv.find("\"'=SN\\x1b[2J\\rX\\\\y\\x7f\\u009b31m\\ttab\\nline\",Иванов,"), std::string::npos)
      << csv;
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2) << "the header and one row";

  const std::string json = Print(true);
  vExpect_No_Control(json);
  const nlohmann::json entries = nlohmann::json::parse(json);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["serial"].get<std::string>(), serial) << "the JSON reads back as typed";
}

}  // namespace
