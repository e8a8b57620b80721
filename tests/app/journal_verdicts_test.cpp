// The verdicts the journal offers and marks, and the ones --verdict takes: the records' own texts.
#include <gtest/gtest.h>

#include "app/journal_source.h"
#include "records/verdict.h"

namespace {

TEST(JournalVerdicts, TheJournalOffersTheRecordsVerdictsAndMarksTheFailedOne) {
  // The archive pointer is null, so both answers must come without reading an archive. Vectors
  // compare element by element, so the order of the three texts is checked too.
  const TArchiveJournal journal(nullptr);
  EXPECT_EQ(journal.Verdicts(), (std::vector<std::string>{"ГОДЕН", "НЕ ГОДЕН", "ИМИТАЦИЯ"}));
  EXPECT_EQ(journal.FailedVerdict(), "НЕ ГОДЕН");
}

TEST(JournalVerdicts, OnlyAVerdictSpelledExactlyIsOne) {
  // Lower case, a trailing blank, a missing inner blank and a verdict followed by more text are
  // each refused, as is the empty text.
  const struct {
    const char* text;
    bool verdict;
  } cases[] = {{"ГОДЕН", true},  {"НЕ ГОДЕН", true}, {"ИМИТАЦИЯ", true}, {"", false},
               {"годен", false}, {"ГОДЕН ", false},  {"НЕГОДЕН", false}, {"ИМИТАЦИЯ: прогон", false}};
  for (const auto& c : cases) EXPECT_EQ(bVerdict_Text(c.text), c.verdict) << c.text;
  EXPECT_STREQ(sVerdict_Text(Verdict::Passed), "ГОДЕН");
  EXPECT_STREQ(sVerdict_Text(Verdict::Failed), "НЕ ГОДЕН");
  EXPECT_STREQ(sVerdict_Text(Verdict::Simulated), "ИМИТАЦИЯ");
}

}  // namespace
