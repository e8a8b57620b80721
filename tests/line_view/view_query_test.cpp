// Each page's query is checked before the archive is asked anything.
#include <gtest/gtest.h>

#include "line_view/view_query.h"

// Feeds literal key and value pairs to the query parsers and checks both the parsed fields and the
// refusals. The date functions come first because the span and journal queries take dates. A
// parser returns false and fills the error text when it refuses. Dates, entry numbers and known
// keys are matched strictly, while free text such as a serial is kept as typed.
TEST(LineViewQuery, Dates) {
  EXPECT_TRUE(bDate_Valid("2026-12-31"));
  EXPECT_TRUE(bDate_Valid("2028-02-29"));
  // The refused dates cover a leap day in a common year, missing zero padding, trailing text, a
  // year before 1970 and a full-width digit that only looks like 2.
  for (const char* bad : {"2026-02-29", "2026-13-01", "2026-1-01", "26-01-01", "2026-01-01x", "",
                          "2026/01/01", "1969-12-31", "2026-00-10", "2026-04-31", "２026-01-01"})
    EXPECT_FALSE(bDate_Valid(bad)) << bad;
  EXPECT_EQ(sDate_Add_Days("2026-12-30", 3), "2027-01-02");
  EXPECT_EQ(sDate_Add_Days("2024-03-01", -1), "2024-02-29");
  // The difference leaves out one end: 31 minus 1 is 30, though the span touches 31 dates.
  EXPECT_EQ(iDate_Days_Between("2026-12-01", "2026-12-31"), 30);
  EXPECT_EQ(iDate_Weekday("2027-01-01"), 4);  // a Friday
  EXPECT_EQ(iDate_Weekday("2026-12-28"), 0);  // a Monday
}

TEST(LineViewQuery, SpanDefaultsToThirtyDaysAndIsBounded) {
  SpanQuery span;
  std::string error;
  // With no dates given, the span ends on the passed day and counts both ends: 3 to 31 December is
  // 29 days, and 1 January makes 30.
  ASSERT_TRUE(bSpan_Query({}, "2027-01-01", span, error)) << error;
  EXPECT_EQ(span.Since, "2026-12-03");
  EXPECT_EQ(span.Until, "2027-01-01");
  ASSERT_TRUE(bSpan_Query({{"since", "2026-01-01"}, {"until", "2026-12-31"}}, "2027-01-01", span, error));
  EXPECT_EQ(span.Since, "2026-01-01");
  const QueryPairs refused[] = {
      {{"since", "2025-01-01"}, {"until", "2026-12-31"}},  // 730 days
      {{"since", "2026-12-31"}, {"until", "2026-12-01"}},  // backwards
      {{"since", "yesterday"}},
      {{"since", "2026-12-01"}, {"since", "2026-12-02"}},  // twice
      {{"from", "2026-12-01"}},                            // unknown
      {{"until", "2026-12-01'; DROP TABLE entries; --"}},
  };
  for (const QueryPairs& q : refused) {
    // Cleared before each call, so a text found afterwards was written by this refusal and not
    // left from the last one.
    error.clear();
    EXPECT_FALSE(bSpan_Query(q, "2027-01-01", span, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(LineViewQuery, JournalFiltersAndPlace) {
  JournalQuery q;
  std::string error;
  // An empty until is accepted as no bound, as a form sends a field left blank; time and id
  // together make the key.
  ASSERT_TRUE(bJournal_Query({{"serial", "SN%_'"},
                              {"operator", "Иванов"},
                              {"station", "ST-1"},
                              {"verdict", "НЕ ГОДЕН"},
                              {"since", "2026-12-01"},
                              {"until", ""},
                              {"time", "2026-12-16T11:53:49+03:00"},
                              {"id", "42"},
                              {"side", "newer"}},
                             q, error))
      << error;
  EXPECT_EQ(q.Filter.SerialPart, "SN%_'");  // kept as typed: the archive binds it
  EXPECT_EQ(q.Filter.Operator, "Иванов");
  EXPECT_EQ(q.Filter.Station, "ST-1");
  EXPECT_EQ(q.Filter.Verdict, "НЕ ГОДЕН");
  EXPECT_EQ(q.Filter.Since, "2026-12-01");
  EXPECT_EQ(q.Filter.Until, "");
  EXPECT_EQ(q.Key.Time, "2026-12-16T11:53:49+03:00");
  EXPECT_EQ(q.Key.Id, 42);
  EXPECT_EQ(q.Side, ArchiveSide::Newer);

  // Each row should break one rule only, so that its refusal proves that rule; the last bad id
  // rows therefore keep a valid time.
  const QueryPairs refused[] = {
      {{"verdict", "годен"}},
      {{"serial", std::string(101, 'x')}},
      {{"serial", "a\nb"}},
      {{"operator", std::string("\xff\xfe")}},
      {{"time", "2026-12-16T11:53:49+03:00"}},  // without its id
      {{"id", "7"}},
      {{"time", "2026-12-16 11:53:49"}, {"id", "7"}},
      {{"time", "2026-12-16T11:53:49Z"}, {"id", "07"}},
      {{"time", "2026-12-16T11:53:49Z"}, {"id", "99999999999999999999"}},
      {{"time", "2026-12-16T11:53:49Z"}, {"id", "-1"}},
      {{"side", "up"}},
      {{"since", "2026-12-10"}, {"until", "2026-12-01"}},
      {{"page", "2"}},
  };
  for (const QueryPairs& r : refused) {
    error.clear();
    EXPECT_FALSE(bJournal_Query(r, q, error)) << (r.empty() ? "" : r[0].first + "=" + r[0].second);
    EXPECT_FALSE(error.empty());
  }
  // Together with the refused 101, this fixes the longest serial at exactly 100 characters.
  ASSERT_TRUE(bJournal_Query({{"serial", std::string(100, 'x')}}, q, error));
}

TEST(LineViewQuery, BoardNeedsASerialAndEntryNumbersAreDigits) {
  std::string serial, error;
  EXPECT_TRUE(bBoard_Query({{"serial", "<b>"}}, serial, error));
  EXPECT_EQ(serial, "<b>");
  EXPECT_FALSE(bBoard_Query({}, serial, error));
  EXPECT_FALSE(bBoard_Query({{"serial", ""}}, serial, error));
  EXPECT_FALSE(bBoard_Query({{"serial", "a"}, {"x", "b"}}, serial, error));
  int64_t id = 0;
  // The largest int64_t passes and the number one above it is refused below, so overflow must be
  // caught rather than wrapped.
  EXPECT_TRUE(bEntry_Id_Valid("9223372036854775807", id));
  EXPECT_EQ(id, INT64_MAX);
  for (const char* bad : {"", "0", "01", "9223372036854775808", "1e3", "12a", " 1", "-5"})
    EXPECT_FALSE(bEntry_Id_Valid(bad, id)) << bad;
  EXPECT_FALSE(bNo_Query({{"a", "b"}}, error));
  EXPECT_TRUE(bNo_Query({}, error));
}
