// --journal without a window: simulated runs are listed on request with what their figures
// judged and what failed, while the plain listing stays as it was; filters by operator, station,
// verdict and dates; each JSON entry with its run's identity; one entry's whole result; and exit
// statuses of the journal's own.
#include "app/batch/journal_print.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/archive_station.h"
#include "app/journal_source.h"
#include "records/run_json.h"

namespace {

// Drives the journal listing through parsed command lines against a throwaway SQLite archive and
// checks its CSV, its JSON, its error text and its exit statuses. SetUp stores one real and two
// simulated runs and points the process-wide archive option at that archive, which is how
// iJournal_Print finds it. Tests then go through Print, which expects status 0, or Run, which
// hands the status and both outputs back. Entries are expected newest first, so the hour between
// the fixture's entries decides the indexes used in the checks. The JournalOptions tests need no
// archive, since they look at what the parser accepts or refuses.
class JournalPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char folder[] = "/tmp/kivmar-journal-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    url_ = folder_ + "/archive.sqlite3";
    const std::string& url = url_;
    std::string error;
    std::unique_ptr<Archive> archive = OpenArchive(url, "", error);
    ASSERT_TRUE(archive) << error;
    // Times rise from entry to entry, so a full listing reads SN-SIM-GOOD, SN-SIM-BAD, SN-REAL.
    // The simulated pair carries ИМИТАЦИЯ as its verdict and what its figures said as its
    // judgement.
    Add(*archive, "SN-REAL", "НЕ ГОДЕН", "НЕ ГОДЕН", {5}, {"Uразбр. макс."}, "2026-12-16T11:00:00+03:00");
    Add(*archive, "SN-SIM-BAD", "ИМИТАЦИЯ", "НЕ ГОДЕН", {12, 13}, {"Uразбр. макс.", "Uсчит."},
        "2026-12-16T12:00:00+03:00");
    Add(*archive, "SN-SIM-GOOD", "ИМИТАЦИЯ", "ГОДЕН", {}, {}, "2026-12-16T13:00:00+03:00");
    vArchive_Set_Option(url);
  }
  void TearDown() override {
    // The option outlives the fixture; left set, it would name a deleted archive for whatever runs
    // next in the process.
    vArchive_Set_Option("");
    // The overload taking an error code does not throw on a file system error, so a failed
    // clean-up cannot fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // The run keys stored, by serial.
  std::map<std::string, std::string> keys_;

  // Stores one entry, filling what the filters look at from the serial alone. The run key is
  // remembered in keys_ because it is generated here and a test can learn it no other way.
  void Add(Archive& archive, const std::string& serial, const std::string& verdict,
           const std::string& judgement, const std::vector<int>& channels,
           const std::vector<std::string>& tolerances, const std::string& time,
           const std::string& document = "{}") {
    ArchiveEntry entry;
    entry.Uid = NewArchiveUid();
    entry.RunKey = NewArchiveUid();
    entry.Time = time;
    entry.Serial = serial;
    entry.Verdict = verdict;
    entry.Judgement = judgement;
    entry.FailedChannels = channels;
    entry.FailedTolerances = tolerances;
    entry.Document = document;
    // Operator and station overlap on purpose: SN-SIM-BAD shares its operator with SN-SIM-GOOD and
    // its station with SN-REAL, so neither filter alone singles it out but the two together do.
    entry.Operator = serial.starts_with("SN-SIM") ? "Петров" : "Иванов";
    entry.Station = serial == "SN-SIM-GOOD" ? "st-05" : "st-04";
    keys_[serial] = entry.RunKey;
    std::string error;
    // A failed ASSERT returns from this helper only; the calling test goes on with the failure
    // recorded.
    ASSERT_EQ(archive.Add(entry, error), ArchiveWrite::Stored) << error;
  }

  // For listings meant to succeed: a parse error or a status other than 0 fails the test, with the
  // error output shown. Reads whichever archive the option names at the moment.
  static std::string Print(const std::vector<std::string>& args) {
    const CommandLine line = ParseCommandLine(args);
    EXPECT_EQ(line.Error, "");
    std::ostringstream out, err;
    EXPECT_EQ(iJournal_Print(line, out, err), 0) << err.str();
    return out.str();
  }

  // getline drops the newline and adds no empty last line, so a CSV of n entries gives n + 1
  // lines, the header being the first.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The journal's exit status, its outputs in out and err; the archive the one named, else the
  // fixture's.
  int Run(const std::vector<std::string>& args, std::string& out, std::string& err) {
    const CommandLine line = ParseCommandLine(args);
    EXPECT_EQ(line.Error, "");
    // Set on each call, so an archive named by an earlier call does not stay in force for the next
    // one.
    vArchive_Set_Option(line.ArchiveUrl.empty() ? url_ : line.ArchiveUrl);
    std::ostringstream out_stream, err_stream;
    const int status = iJournal_Print(line, out_stream, err_stream);
    out = out_stream.str();
    err = err_stream.str();
    return status;
  }

  // An entry of a real board's run, with its whole result as the program archives it.
  ArchiveEntry AddRealRun(const std::string& serial, const std::string& time) {
    RunResult result;
    result.Identity.BoardName = "PCI-1713U BoardID=2";
    result.Identity.DeviceNumber = 2;
    result.Identity.Library = "comedi: PCI-1713 через /dev/comedi2";
    result.Identity.DeviceFile = "/dev/comedi2";
    result.Identity.Station = "st-06";
    result.Identity.Start = result.Identity.End = time;
    result.Serial = serial;
    result.Verdict = result.Judgement = "ГОДЕН";
    std::string error;
    std::unique_ptr<Archive> archive = OpenArchive(url_, "", error);
    EXPECT_TRUE(archive) << error;
    // The identity's station st-06 goes into the document only; Add gives the entry itself st-04,
    // and that is the one --station is matched against.
    Add(*archive, serial, "ГОДЕН", "ГОДЕН", {}, {}, time, sRun_Json(result));
    // Add does not hand the stored entry back, so it is read again by its serial to learn the Id
    // the archive gave it.
    const std::vector<ArchiveEntry> page = archive->Page({serial, "", "", "", "", ""}, 0, 1, error);
    EXPECT_EQ(page.size(), 1u) << error;
    // EXPECT does not stop the function, so an empty page must not be indexed.
    return page.empty() ? ArchiveEntry{} : page[0];
  }

  // Keeps the listing's order, so a comparison with the result checks the sorting as well as the
  // selection.
  static std::vector<std::string> Serials(const std::string& json_text) {
    std::vector<std::string> serials;
    for (const auto& entry : nlohmann::json::parse(json_text)) serials.push_back(entry["serial"]);
    return serials;
  }

  std::string folder_;
  std::string url_;
};

TEST_F(JournalPrintTest, OperatorStationVerdictAndDatesNarrowTheListing) {
  // A fourth entry, six days older than the others, gives the date filters something to leave out.
  AddRealRun("SN-OLD", "2026-12-10T09:00:00+03:00");
  using V = std::vector<std::string>;
  struct Case {
    std::vector<std::string> options;
    V serials;
  };
  // ГОДЕН finds SN-OLD alone: it does not match inside НЕ ГОДЕН, nor does it bring in SN-SIM-GOOD,
  // whose judgement is ГОДЕН but whose verdict is ИМИТАЦИЯ. --since and --until on the same day
  // take in that whole day. --serial, unlike the operator and the station, matches a part.
  const Case cases[] = {
      {{"--operator", "Петров"}, {"SN-SIM-GOOD", "SN-SIM-BAD"}},
      {{"--operator", "Петр"}, {}},  // an operator matches whole
      {{"--station", "st-04"}, {"SN-SIM-BAD", "SN-REAL", "SN-OLD"}},
      {{"--station", "st-0"}, {}},
      {{"--verdict", "НЕ ГОДЕН"}, {"SN-REAL"}},
      {{"--verdict", "ГОДЕН"}, {"SN-OLD"}},
      {{"--verdict", "ИМИТАЦИЯ", "--station", "st-05"}, {"SN-SIM-GOOD"}},
      {{"--until", "2026-12-15"}, {"SN-OLD"}},
      {{"--since", "2026-12-16", "--until", "2026-12-16", "--operator", "Иванов"}, {"SN-REAL"}},
      {{"--serial", "SIM", "--station", "st-04", "--operator", "Петров"}, {"SN-SIM-BAD"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--journal", "--json"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // After the two fixed arguments, positions 2 and 3 are the first option of the case and its
    // value.
    SCOPED_TRACE(args[2] + " " + args[3]);
    EXPECT_EQ(Serials(Print(args)), c.serials);
    // The CSV lists the same entries under its header.
    args.erase(args.begin() + 1);
    EXPECT_EQ(Lines(Print(args)).size(), c.serials.size() + 1);
  }
}

TEST_F(JournalPrintTest, EachJsonEntryCarriesItsRunsIdentityAndWhetherItWasSimulated) {
  AddRealRun("SN-OLD", "2026-12-10T09:00:00+03:00");
  const nlohmann::json entries = nlohmann::json::parse(Print({"--journal", "--json"}));
  ASSERT_EQ(entries.size(), 4u);
  // The oldest of four entries, hence the last index.
  const nlohmann::json& real = entries[3];
  ASSERT_EQ(real["serial"], "SN-OLD");
  EXPECT_EQ(real["simulated"], false);
  EXPECT_EQ(real["judgement"], "ГОДЕН");
  ASSERT_TRUE(real["identity"].is_object()) << real.dump();
  EXPECT_EQ(real["identity"]["board"], "PCI-1713U BoardID=2");
  EXPECT_EQ(real["identity"]["device_number"], 2);
  EXPECT_EQ(real["identity"]["device_file"], "/dev/comedi2");
  EXPECT_EQ(real["identity"]["library"], "comedi: PCI-1713 через /dev/comedi2");
  EXPECT_EQ(real["identity"]["simulated"], false);
  // Entries whose documents hold no identity say so, and are simulated by their verdict.
  EXPECT_EQ(entries[0]["serial"], "SN-SIM-GOOD");
  EXPECT_TRUE(entries[0]["identity"].is_null());
  EXPECT_EQ(entries[0]["simulated"], true);
  EXPECT_EQ(entries[2]["serial"], "SN-REAL");
  EXPECT_EQ(entries[2]["simulated"], false);
}

TEST_F(JournalPrintTest, OnlyTheDocumentsOwnWholeIdentityIsTaken) {
  std::string error;
  std::unique_ptr<Archive> archive = OpenArchive(url_, "", error);
  ASSERT_TRUE(archive) << error;
  struct Case {
    const char* serial;
    const char* document;
    nlohmann::json identity;
  };
  // In SN-DECOY a nested identity comes before the document's own and must be passed over, and the
  // array inside the real one is not carried into the listing. In SN-CUT the board is complete but
  // the object is not, so the identity is null and not half filled.
  const Case cases[] = {
      {"SN-DECOY",
       R"({"rates": {"identity": {"board": "no"}}, "identity": {"board": "B", "list": [1, {"x": 2}],)"
       R"( "device_number": 3}, "channels": []})",
       {{"board", "B"}, {"device_number", 3}}},
      {"SN-CUT", R"({"identity": {"board": "B", "device_num)", nullptr},
      {"SN-NOT-OBJECT", R"({"identity": "B"})", nullptr},
      {"SN-NO-JSON", "not json", nullptr},
  };
  for (const Case& c : cases)
    Add(*archive, c.serial, "ГОДЕН", "ГОДЕН", {}, {}, "2026-12-01T10:00:00+03:00", c.document);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    const nlohmann::json entries =
        nlohmann::json::parse(Print({"--journal", "--json", "--serial", c.serial}));
    // --serial matches parts, so this count of one holds because no case's serial is contained in
    // another stored serial.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["identity"], c.identity);
    EXPECT_EQ(entries[0]["simulated"], false);
  }
}

TEST_F(JournalPrintTest, EntryPrintsTheWholeArchivedResultAndAnUnknownOneIsItsOwnStatus) {
  const ArchiveEntry real = AddRealRun("SN-OLD", "2026-12-10T09:00:00+03:00");
  ArchiveEntry stored;
  std::string error;
  std::unique_ptr<Archive> archive = OpenArchive(url_, "", error);
  // Fetched by Id straight from the archive, to have a document to compare with that did not pass
  // through the printing code.
  ASSERT_TRUE(archive && archive->Get(real.Id, stored, error)) << error;
  std::string out, err;
  EXPECT_EQ(Run({"--journal", "--entry", std::to_string(real.Id)}, out, err), JOURNAL_PRINTED) << err;
  // Exact equality: not even a final newline is added to the archived text.
  EXPECT_EQ(out, stored.Document);
  EXPECT_EQ(nlohmann::json::parse(out)["format"], "kivmar-run/1");
  EXPECT_EQ(err, "");

  // The archive is new and holds four entries, so this Id is far beyond the ones given out.
  EXPECT_EQ(Run({"--journal", "--entry", "999999"}, out, err), JOURNAL_NO_ENTRY);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("нет записи 999999"), std::string::npos) << err;
}

TEST_F(JournalPrintTest, AnArchiveThatCannotBeOpenedIsItsOwnStatusAndNoArchiveIsMade) {
  const std::string missing = folder_ + "/missing.sqlite3";
  const std::string empty = folder_ + "/empty.sqlite3";
  { std::ofstream make(empty); }
  struct Case {
    std::string archive;
    int status;
    const char* said;
  };
  // An archive that is absent, empty or in no existing folder gives the archive's status; a name
  // refused before opening is a usage error.
  const Case cases[] = {
      {missing, JOURNAL_ARCHIVE, "архив проверок не открыт: Архива "},
      {empty, JOURNAL_ARCHIVE, "пуст: это не архив проверок"},
      {folder_ + "/no/such/archive.sqlite3", JOURNAL_ARCHIVE, "архив проверок не открыт"},
      {":memory:", JOURNAL_USAGE, "архив проверок не принят"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    std::string out, err;
    EXPECT_EQ(Run({"--journal", "--archive", c.archive}, out, err), c.status);
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
    EXPECT_EQ(out, "");
  }
  // SQLite by default creates a file that is missing when it opens it, so the listing has to
  // prevent that; the empty file likewise must not gain a schema.
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(std::filesystem::file_size(empty), 0u);
  // An archive there that holds nothing matching is a listing, not a fault.
  std::string out, err;
  // No --archive here, so Run goes back to the fixture's archive after the bad ones above.
  EXPECT_EQ(Run({"--journal", "--serial", "NO-SUCH", "--json"}, out, err), JOURNAL_PRINTED) << err;
  EXPECT_EQ(out, "[]\n");
}

TEST_F(JournalPrintTest, AStandardOutputThatTakesNothingIsItsOwnStatus) {
  struct Refusing : std::streambuf {
    // The buffer has no put area, so the first character written lands here, and the refusal puts
    // the stream into a failed state.
    int overflow(int) override { return traits_type::eof(); }
  } refusing;
  std::ostream out(&refusing);
  std::ostringstream err;
  EXPECT_EQ(iJournal_Print(ParseCommandLine({"--journal", "--json"}), out, err), JOURNAL_OUTPUT);
  EXPECT_NE(err.str().find("стандартный вывод"), std::string::npos) << err.str();
}

TEST(JournalOptions, FiltersAndOneEntryBelongToTheJournal) {
  // The date is given as 2026-3-2 and comes out padded as 2026-03-02.
  const CommandLine taken = ParseCommandLine({"--journal", "--operator", "Петров", "--station", "st-04",
                                              "--verdict", "НЕ ГОДЕН", "--until", "2026-3-2"});
  EXPECT_EQ(taken.Error, "");
  EXPECT_EQ(taken.Operator, "Петров");
  EXPECT_EQ(taken.Station, "st-04");
  EXPECT_EQ(taken.Verdict, "НЕ ГОДЕН");
  EXPECT_EQ(taken.Until, "2026-03-02");
  EXPECT_EQ(ParseCommandLine({"--journal", "--entry", "17"}).Entry, "17");
  EXPECT_EQ(ParseCommandLine({"--batch", "--operator", "Петров"}).Error, "");

  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Values are refused at parsing: a verdict in lower case, 30 February, and an entry number that
  // is zero, signed or followed by letters. The 19-digit number is refused too, although it would
  // fit in 64 bits.
  const Case cases[] = {
      {{"--operator", "Петров"}, "--serial, --operator and --json need --batch or --journal"},
      {{"--station", "st-04"}, "--station needs --journal"},
      {{"--batch", "--verdict", "ГОДЕН"}, "--verdict needs --journal"},
      {{"--batch", "--until", "2026-03-02"}, "--until needs --journal"},
      {{"--batch", "--entry", "1"}, "--entry needs --journal"},
      {{"--journal", "--verdict", "годен"}, "--verdict needs ГОДЕН, НЕ ГОДЕН or ИМИТАЦИЯ, not годен"},
      {{"--journal", "--verdict", "ИМИТАЦИЯ", "--simulated"},
       "--verdict and --simulated cannot be used together"},
      {{"--journal", "--until", "2026-02-30"}, "--until needs a date YYYY-MM-DD, not 2026-02-30"},
      {{"--journal", "--entry", "0"}, "--entry needs an entry number, not 0"},
      {{"--journal", "--entry", "-3"}, "--entry needs an entry number, not -3"},
      {{"--journal", "--entry", "12a"}, "--entry needs an entry number, not 12a"},
      {{"--journal", "--entry", "1234567890123456789"},
       "--entry needs an entry number, not 1234567890123456789"},
      {{"--journal", "--entry", "4", "--entry", "5"}, "--entry given more than once"},
      {{"--journal", "--entry", "4", "--serial", "SN"},
       "--entry prints one entry: it takes no --serial, --operator, --station, --verdict, --since, --until, "
       "--limit or --simulated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(ParseCommandLine(c.args).Error, c.error);
  }
}

TEST_F(JournalPrintTest, SimulatedEntriesAreListedOnRequestWithTheirJudgementAndFailures) {
  const std::vector<std::string> lines = Lines(Print({"--journal", "--simulated"}));
  ASSERT_EQ(lines.size(), 3u);
  // The listing on standard output starts without the first three bytes of the shared header, so
  // they are dropped before comparing.
  const std::string header = sJournal_Csv_Header().substr(3);
  // The header ends in a newline that Lines has taken off; the three extra columns follow
  // directly.
  EXPECT_EQ(lines[0], header.substr(0, header.size() - 1) +
                          ",Итог по показаниям,Каналы вне допуска,Нарушенные допуски");
  EXPECT_NE(lines[1].find("SN-SIM-GOOD"), std::string::npos);
  EXPECT_TRUE(lines[1].ends_with(",ГОДЕН,,")) << lines[1];
  EXPECT_NE(lines[2].find("SN-SIM-BAD"), std::string::npos);
  // Channels are joined by a space and tolerances by a semicolon and a space, so several failures
  // stay within one CSV field. A run with none leaves both fields empty, as in the row above.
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
  // The plain header has to match whole, so the columns added by --simulated must not appear here.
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
