// Entries in and out: every field, hostile texts, reprints, the journal's pages and filters.
#include <set>

#include "archive_backends.h"

namespace {

TEST_P(ArchiveTest, AnEntryComesBackWithEveryField) {
  auto archive = Open();
  ASSERT_TRUE(archive);
  // The failing verdict is chosen because SampleEntry fills the reasons, failed channels and
  // failed tolerances for no other.
  ArchiveEntry entry = SampleEntry("SN 1234", "НЕ ГОДЕН", "2026-12-16T11:53:49+03:00");
  std::string error;
  ASSERT_EQ(archive->Add(entry, error), ArchiveWrite::Stored) << error;
  // Add writes Id and RefersTo back into the caller's entry, which is why the later comparisons
  // can include both.
  EXPECT_GT(entry.Id, 0);
  EXPECT_EQ(entry.RefersTo, 0);

  ArchiveEntry got;
  ASSERT_TRUE(archive->Get(entry.Id, got, error)) << error;
  ExpectSameEntry(entry, got, true);

  // Another opening of the same archive finds it: it reached the database, not a cache.
  archive.reset();
  archive = Open();
  ASSERT_TRUE(archive->Get(entry.Id, got, error)) << error;
  ExpectSameEntry(entry, got, true);
  std::vector<ArchiveEntry> page = archive->Page({}, 0, 10, error);
  ASSERT_EQ(page.size(), 1u) << error;
  // A listed entry comes without its document, so the comparison expects that field empty here and
  // full after Get.
  ExpectSameEntry(entry, page[0], false);

  EXPECT_FALSE(archive->Get(entry.Id + 1000, got, error));
  EXPECT_NE(error, "");
  // An entry that is not there is the archive's answer, told apart from an archive that did not
  // answer: a script asking for one entry hears which.
  EXPECT_EQ(archive->Find(entry.Id + 1000, got, error), ArchiveLookup::Absent);
  EXPECT_NE(error.find("нет записи " + std::to_string(entry.Id + 1000)), std::string::npos) << error;
  EXPECT_EQ(archive->Find(entry.Id, got, error), ArchiveLookup::Found) << error;
}

TEST_P(ArchiveTest, HostileTextsAreStoredAndFoundAsTyped) {
  auto archive = Open();
  ASSERT_TRUE(archive);
  // The three serials starting with 100 guard against wildcards: as an unescaped LIKE pattern,
  // "100%_done" would also match "100x_done" (% takes x) and "1000done" (% takes nothing, _ takes
  // 0).
  const std::vector<std::string> serials = {
      "'); DROP TABLE runs; --",
      "'); DROP TABLE archive_entries; --",
      "O'Brien \"quoted\" `back`",
      "back\\slash\\\\ and \\' and \\0",
      "line one\nline two\r\n\ttab",
      "100%_done",
      "100x_done",
      "1000done",
      "?; $1 :name @p",
      std::string(10000, 'S') + "Ж",
  };
  std::string error;
  std::vector<ArchiveEntry> stored;
  for (const std::string& serial : serials) {
    ArchiveEntry entry = SampleEntry(serial, "ГОДЕН", "2026-12-16T11:53:49+03:00");
    entry.Operator = serial + " (оператор)";
    entry.Reasons = {serial};
    entry.FailedTolerances = {serial};
    entry.Files = {"/tmp/" + serial};
    // The serial goes in without JSON escaping. With the quoted, backslashed or multi-line serials
    // the result is not valid JSON, so those documents must come back byte for byte; the others
    // are compared as JSON values.
    entry.Document = "{\"text\": \"" + serial + "\"}";
    ASSERT_EQ(archive->Add(entry, error), ArchiveWrite::Stored) << error;
    stored.push_back(entry);
  }
  for (const ArchiveEntry& entry : stored) {
    SCOPED_TRACE(entry.Serial.substr(0, 40));
    ArchiveEntry got;
    ASSERT_TRUE(archive->Get(entry.Id, got, error)) << error;
    ExpectSameEntry(entry, got, true);
    // The whole serial as the filter finds exactly its own entry; so does the operator.
    ArchiveFilter by_serial;
    by_serial.SerialPart = entry.Serial;
    std::vector<ArchiveEntry> found = archive->Page(by_serial, 0, 100, error);
    // Exactly one match is a fair demand because no serial in the list is contained in another.
    ASSERT_EQ(found.size(), 1u) << error;
    EXPECT_EQ(found[0].Id, entry.Id);
    ArchiveFilter by_operator;
    by_operator.Operator = entry.Operator;
    EXPECT_EQ(archive->Count(by_operator, error), 1) << error;
  }
  // '%' and '_' typed in the filter are themselves, never wildcards.
  struct {
    // A part is matched as a literal, case-sensitive substring. "_" therefore finds three serials,
    // one of them only through the underscore in archive_entries.
    const char* part;
    std::set<std::string> serials;
  } cases[] = {
      {"%", {"100%_done"}},
      {"_", {"100%_done", "100x_done", "'); DROP TABLE archive_entries; --"}},
      {"0%_d", {"100%_done"}},
      {"0_d", {}},  // as a wildcard it would find "1000done"
      {"00", {"100%_done", "100x_done", "1000done"}},
      {"DROP TABLE", {"'); DROP TABLE runs; --", "'); DROP TABLE archive_entries; --"}},
      {"\\", {"back\\slash\\\\ and \\' and \\0"}},
      {"'",
       {"'); DROP TABLE runs; --", "'); DROP TABLE archive_entries; --", "O'Brien \"quoted\" `back`",
        "back\\slash\\\\ and \\' and \\0"}},
      {"sn", {}},  // with case: "SSS..." and "S" are not "sn"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    ArchiveFilter filter;
    filter.SerialPart = c.part;
    // A set, because the entries share one time and their order does not matter here. The serials
    // are distinct, so its size can also be checked against Count.
    std::set<std::string> found;
    for (const ArchiveEntry& e : archive->Page(filter, 0, 100, error)) found.insert(e.Serial);
    EXPECT_EQ(error, "");
    EXPECT_EQ(found, c.serials);
    EXPECT_EQ(archive->Count(filter, error), static_cast<int>(c.serials.size()));
  }
  // The total still equals the number of serials added, so none of the quoted SQL took effect on
  // the entries.
  EXPECT_EQ(archive->Count({}, error), static_cast<int>(serials.size()));
}

// A long part is looked up in the index by a tail of it: only serials holding the whole part are
// found, whatever their tails, their letters' case or the characters of other scripts in them.
TEST_P(ArchiveTest, ALongPartFindsOnlySerialsHoldingItWhole) {
  auto archive = Open();
  ASSERT_TRUE(archive);
  std::string error;
  // Near misses on purpose: several end in 57303 after a different beginning, one lacks the last
  // digit, one differs in a single early digit, and some differ only in letter case, Latin or
  // Cyrillic.
  const std::vector<std::string> serials = {"KV04157303", "KV04157303-2", "XX57303",  "KV14157303",
                                            "kv04157303", "KV0415730",    "жжы57303", "жы57303",
                                            "Жжы57303",   "57303жжы"};
  for (const std::string& serial : serials) {
    ArchiveEntry entry = SampleEntry(serial, "ГОДЕН", "2026-12-16T11:53:49+03:00");
    ASSERT_EQ(archive->Add(entry, error), ArchiveWrite::Stored) << error;
  }
  struct {
    // "4157303" also finds KV14157303 and kv04157303, whose last seven characters are the same,
    // but "V04157303" finds neither: one has a 1 after the V, the other a small v. "жы57303" finds
    // Жжы57303 because the capital lies outside the part, while "жжы57303" does not.
    const char* part;
    std::set<std::string> serials;
  } cases[] = {
      {"KV04157303", {"KV04157303", "KV04157303-2"}},
      {"V04157303", {"KV04157303", "KV04157303-2"}},
      {"4157303", {"KV04157303", "KV04157303-2", "KV14157303", "kv04157303"}},
      {"жжы57303", {"жжы57303"}},
      {"жы57303", {"жжы57303", "жы57303", "Жжы57303"}},
      {"303жжы", {"57303жжы"}},
      {"K%04157303", {}},
      {"KV0_157303", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    ArchiveFilter filter;
    filter.SerialPart = c.part;
    std::set<std::string> found;
    // An empty key with Older starts at the newest entry, and the limit of 100 exceeds the ten
    // entries, so one page holds every match.
    for (const ArchiveEntry& e : archive->PageAt(filter, {}, ArchiveSide::Older, 100, error))
      found.insert(e.Serial);
    EXPECT_EQ(error, "");
    EXPECT_EQ(found, c.serials);
  }
}

TEST_P(ArchiveTest, AReprintRefersToTheRunsFirstEntry) {
  auto archive = Open();
  ASSERT_TRUE(archive);
  std::string error;
  ArchiveEntry first = SampleEntry("SN 1", "ГОДЕН", "2026-12-16T10:00:00+03:00");
  ArchiveEntry other_run = SampleEntry("SN 2", "ГОДЕН", "2026-12-16T10:05:00+03:00");
  ASSERT_EQ(archive->Add(first, error), ArchiveWrite::Stored) << error;
  ASSERT_EQ(archive->Add(other_run, error), ArchiveWrite::Stored) << error;
  // Copied after Add, so it carries the first entry's RunKey, which ties it to that run. The new
  // Uid makes it an entry of its own instead of a repeat of the first.
  ArchiveEntry reprint = first;
  reprint.Uid = NewArchiveUid();
  reprint.Id = 0;
  // Copied before the reprint is added, so its Id is still 0 and its RefersTo does not yet point
  // anywhere.
  ArchiveEntry second_reprint = reprint;
  second_reprint.Uid = NewArchiveUid();
  ASSERT_EQ(archive->Add(reprint, error), ArchiveWrite::Stored) << error;
  ASSERT_EQ(archive->Add(second_reprint, error), ArchiveWrite::Stored) << error;
  EXPECT_EQ(first.RefersTo, 0);
  EXPECT_EQ(other_run.RefersTo, 0);
  EXPECT_EQ(reprint.RefersTo, first.Id);
  EXPECT_EQ(second_reprint.RefersTo, first.Id);  // the first entry, not the one before
  EXPECT_NE(reprint.Id, first.Id);
  ArchiveEntry got;
  ASSERT_TRUE(archive->Get(second_reprint.Id, got, error)) << error;
  EXPECT_EQ(got.RefersTo, first.Id);

  // The same entry offered again (same Uid) is kept once and answers with its own number.
  ArchiveEntry again = reprint;
  // Cleared so that the numbers checked below can only have come from Add.
  again.Id = 0;
  again.RefersTo = 0;
  ASSERT_EQ(archive->Add(again, error), ArchiveWrite::Stored) << error;
  EXPECT_EQ(again.Id, reprint.Id);
  EXPECT_EQ(again.RefersTo, first.Id);
  // The first entry, the other run and two reprints make four; the repeated Uid added no row.
  EXPECT_EQ(archive->Count({}, error), 4);
}

TEST_P(ArchiveTest, PagesAreNewestFirstAndFiltersNarrowThem) {
  auto archive = Open();
  ASSERT_TRUE(archive);
  std::string error;
  struct Row {
    const char* serial;
    const char* op;
    const char* verdict;
    const char* time;
    const char* station;
  };
  // Added out of time order, with offsets: newest first goes by the instant, not the text.
  const Row rows[] = {
      {"A-100", "Иванова", "ГОДЕН", "2026-03-01T09:00:00+03:00", "st-04"},    // 06:00Z
      {"A-101", "Петров", "НЕ ГОДЕН", "2026-03-01T08:30:00+01:00", "st-04"},  // 07:30Z
      {"B-200", "Иванова", "ГОДЕН", "2026-02-28T23:59:59+03:00", "st-05"},    // 20:59:59Z the day before
      {"A-102", "Петров", "ИМИТАЦИЯ", "2026-03-02T12:00:00+03:00", "st-05"},
      {"B-201", "Иванова", "НЕ ГОДЕН", "2026-03-03T00:00:00+03:00", "st-04"},
      {"A-103", "Иванова", "ГОДЕН", "2026-03-01T09:00:00+03:00",
       "st-04.line"},  // same instant as A-100: later id first
  };
  for (const Row& row : rows) {
    ArchiveEntry entry = SampleEntry(row.serial, row.verdict, row.time);
    entry.Operator = row.op;
    entry.Station = row.station;
    ASSERT_EQ(archive->Add(entry, error), ArchiveWrite::Stored) << error;
  }
  // The error check inside keeps a failed query from passing as an empty page.
  auto serials = [&](const ArchiveFilter& filter, int offset, int limit) {
    std::vector<std::string> out;
    for (const ArchiveEntry& e : archive->Page(filter, offset, limit, error)) out.push_back(e.Serial);
    EXPECT_EQ(error, "");
    return out;
  };
  using V = std::vector<std::string>;
  // A-101 reads 08:30 but its +01:00 offset makes it 07:30Z, so it precedes A-103 and A-100, which
  // read 09:00 at +03:00 and are 06:00Z. Those two tie on the instant, and A-103 leads by its
  // higher id.
  EXPECT_EQ(serials({}, 0, 100), (V{"B-201", "A-102", "A-101", "A-103", "A-100", "B-200"}));
  EXPECT_EQ(serials({}, 0, 2), (V{"B-201", "A-102"}));
  EXPECT_EQ(serials({}, 2, 3), (V{"A-101", "A-103", "A-100"}));
  EXPECT_EQ(serials({}, 5, 10), (V{"B-200"}));
  // An offset just past the sixth entry is an empty page, not an error.
  EXPECT_EQ(serials({}, 6, 10), V{});

  struct Case {
    const char* name;
    // The cases fill this by position: serial part, operator, verdict, first day, last day,
    // station. Reordering the members of ArchiveFilter would silently change what they test.
    ArchiveFilter filter;
    V expected;
  };
  // Both day bounds are inclusive, so the same date twice selects that one day. The station must
  // match whole: "st-04" leaves out A-103, filed at "st-04.line", whereas the serial matches on a
  // part.
  const Case cases[] = {
      {"serial part", {"A-10", "", "", "", "", ""}, {"A-102", "A-101", "A-103", "A-100"}},
      {"operator", {"", "Петров", "", "", "", ""}, {"A-102", "A-101"}},
      {"verdict", {"", "", "НЕ ГОДЕН", "", "", ""}, {"B-201", "A-101"}},
      {"one day, by the entry's own date",
       {"", "", "", "2026-03-01", "2026-03-01", ""},
       {"A-101", "A-103", "A-100"}},
      {"since", {"", "", "", "2026-03-02", "", ""}, {"B-201", "A-102"}},
      {"until", {"", "", "", "", "2026-02-28", ""}, {"B-200"}},
      {"all together", {"A", "Иванова", "ГОДЕН", "2026-03-01", "2026-03-31", ""}, {"A-103", "A-100"}},
      {"station, whole", {"", "", "", "", "", "st-04"}, {"B-201", "A-101", "A-100"}},
      {"station with the rest", {"", "Иванова", "ГОДЕН", "", "", "st-05"}, {"B-200"}},
      {"nothing", {"Z", "", "", "", "", ""}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(serials(c.filter, 0, 100), c.expected);
    EXPECT_EQ(archive->Count(c.filter, error), static_cast<int>(c.expected.size()));
  }

  // By key: two entries at a time from either end, each page next to the one before, the same
  // order as the whole list; the instant shared by is split between pages.
  auto walk = [&](const ArchiveFilter& filter, ArchiveSide side) {
    V out;
    ArchiveKey key;
    // Six entries at two a page need three pages and an empty one to end the walk; the bound stops
    // a key that fails to advance from looping forever.
    for (int pages = 0; pages < 10; ++pages) {
      const std::vector<ArchiveEntry> page = archive->PageAt(filter, key, side, 2, error);
      EXPECT_EQ(error, "");
      if (page.empty()) break;
      V got;
      for (const ArchiveEntry& e : page) got.push_back(e.Serial);
      // A page is newest first whichever way the walk goes. Older pages are appended; newer ones
      // go in front as a block, so {A-101, A-103} lands before {A-100, B-200}.
      out.insert(side == ArchiveSide::Older ? out.end() : out.begin(), got.begin(), got.end());
      const ArchiveEntry& next = side == ArchiveSide::Older ? page.back() : page.front();
      // The id is needed beside the time: unfiltered, the walk to older entries ends its second
      // page at A-103, and A-100 has the same instant. A key of time alone would skip A-100 or
      // repeat A-103.
      key = {next.Time, next.Id};
    }
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("by key: ") + c.name);
    EXPECT_EQ(walk(c.filter, ArchiveSide::Older), c.expected);
    EXPECT_EQ(walk(c.filter, ArchiveSide::Newer), c.expected);
  }
  EXPECT_EQ(walk({}, ArchiveSide::Older), (V{"B-201", "A-102", "A-101", "A-103", "A-100", "B-200"}));
  EXPECT_EQ(walk({}, ArchiveSide::Newer), (V{"B-201", "A-102", "A-101", "A-103", "A-100", "B-200"}));
  // An empty key with Newer starts from the oldest end, yet the two oldest entries still come
  // newest first.
  std::vector<ArchiveEntry> last = archive->PageAt({}, {}, ArchiveSide::Newer, 2, error);
  ASSERT_EQ(last.size(), 2u) << error;
  EXPECT_EQ(last[0].Serial, "A-100");
  EXPECT_EQ(last[1].Serial, "B-200");
  // A key whose time cannot be read must set an error, since an empty page alone would look like
  // the end of the list.
  EXPECT_TRUE(archive->PageAt({}, {"не время", 5}, ArchiveSide::Older, 2, error).empty());
  EXPECT_NE(error, "");
}

TEST_P(ArchiveTest, AnEntryThatCouldNeverBeStoredIsRefusedWithAReason) {
  auto archive = Open();
  ASSERT_TRUE(archive);
  std::string error;
  // Add recognises an entry offered twice by its Uid, so one without it is refused, and the reason
  // names the field.
  ArchiveEntry no_uid = SampleEntry("SN", "ГОДЕН", "2026-12-16T11:53:49+03:00");
  no_uid.Uid.clear();
  EXPECT_EQ(archive->Add(no_uid, error), ArchiveWrite::Failed);
  EXPECT_NE(error.find("Uid"), std::string::npos) << error;
  // This date is not in the ISO form with an offset that the other entries use; the reason must
  // quote the text as given.
  ArchiveEntry bad_time = SampleEntry("SN", "ГОДЕН", "16.12.2026 11:53");
  EXPECT_EQ(archive->Add(bad_time, error), ArchiveWrite::Failed);
  EXPECT_NE(error.find("16.12.2026 11:53"), std::string::npos) << error;
  // Neither refusal may leave a row behind.
  EXPECT_EQ(archive->Count({}, error), 0);
}

}  // namespace
