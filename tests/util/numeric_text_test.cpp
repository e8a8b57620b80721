/*
 * Checks the rules for numbers typed as text, from plain functions up to an edit that enforces
 * them. Tables cover the number rule, text replacement and the conversion to a float, including
 * the error box shown for text that is not a number. The edit tests then run vEdit_Number_Check
 * from a change handler: the edit's hint holds the last accepted number, and a refused change puts
 * it back. The decimal separator is process-wide, so the fixture saves it and restores it after
 * each test.
 */
#include "util/numeric_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/forms/headless_backend.h"

namespace {

// The tests of plain functions use this fixture too, because the headless backend lets them check
// which message boxes appeared.
class NumericTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_separator_ = DecimalSeparator();
    auto backend = std::make_unique<THeadlessBackend>();
    headless = backend.get();
    app = std::make_unique<TApplication>(std::move(backend));
    app->CreateForm(form);
  }
  void TearDown() override {
    app.reset();
    SetDecimalSeparator(saved_separator_);
  }

  THeadlessBackend* headless = nullptr;
  std::unique_ptr<TApplication> app;
  TForm* form = nullptr;

 private:
  char saved_separator_ = '.';
};

// A bound of 0 stands for no bound in these rows: -5 passes with both at 0, and 15 passes with -10
// and 0.
struct RuleCase {
  const char* name;
  const char* text;
  bool integer_only;
  double lower;
  double upper;
  bool expected;
};

// Bounds are inclusive, as 1 and 100000 show. Yet the text 0.00001 fails a lower bound of 0.00001:
// the nearest double lies slightly above that decimal, which fits a text read with more precision
// than the bound. A lone separator counts as 0, so it passes without bounds but not above 0.00001.
const std::vector<RuleCase>& RuleCases() {
  static const std::vector<RuleCase> cases = {
      {"empty", "", false, 0, 0, false},
      {"minus_alone", "-", false, 0, 0, false},
      {"whole", "12", false, 0, 0, true},
      {"dot_fraction", "1.5", false, 0, 0, true},
      {"comma_fraction", "1,5", false, 0, 0, true},
      {"negative", "-5", false, 0, 0, true},
      {"lone_dot", ".", false, 0, 0, true},
      {"lone_comma", ",", false, 0, 0, true},
      {"minus_separator", "-.", false, 0, 0, true},
      {"lone_separator_integer_only", ".", true, 0, 0, false},
      {"lone_separator_excluded_by_bound", ".", false, 0.00001, 0, false},
      {"two_dots", "1.2.3", false, 0, 0, false},
      {"dot_and_comma", "1.2,3", false, 0, 0, false},
      {"trailing_minus", "5-", false, 0, 0, false},
      {"double_minus", "--5", false, 0, 0, false},
      {"leading_plus", "+5", false, 0, 0, false},
      {"leading_blank", " 5", false, 0, 0, false},
      {"trailing_blank", "5 ", false, 0, 0, false},
      {"inner_blank", "1 000", false, 0, 0, false},
      {"exponent", "1e3", false, 0, 0, false},
      {"letter", "12a", false, 0, 0, false},
      {"cyrillic", "\xD0\xB0", false, 0, 0, false},
      {"integer_only_whole", "12", true, 0, 0, true},
      {"integer_only_trailing_separator", "12.", true, 0, 0, false},
      {"integer_only_fraction", "12,5", true, 0, 0, false},
      {"lower_bound_itself", "1", true, 1, 100000, true},
      {"upper_bound_itself", "100000", true, 1, 100000, true},
      {"below_lower", "0", true, 1, 100000, false},
      {"above_upper", "100001", true, 1, 100000, false},
      {"tiny_lower_zero", "0", false, 0.00001, 0, false},
      {"tiny_lower_negative", "-1", false, 0.00001, 0, false},
      {"tiny_lower_text_itself_below", "0.00001", false, 0.00001, 0, false},
      {"tiny_lower_above", "0.00002", false, 0.00001, 0, true},
      {"tolerance_text_itself_below", "0.16999", false, 0.16999, 0, false},
      {"tolerance_above", "0.17", false, 0.16999, 0, true},
      {"tolerance_comma", "0,17", false, 0.16999, 0, true},
      {"zero_upper_is_no_bound", "15", false, -10, 0, true},
      {"negative_lower", "-10", false, -10, 20, true},
      {"below_negative_lower", "-10.0001", false, -10, 20, false},
      {"upper_twenty", "20", false, -10, 20, true},
      {"above_twenty", "20,0000001", false, -10, 20, false},
      {"leading_zeros", "007", true, 1, 10, true},
  };
  return cases;
}

TEST_F(NumericTextTest, NumberRuleTableUnderBothSeparators) {
  // The expected answers are the same in both rounds: either separator is accepted in the text,
  // whichever one is set.
  for (char separator : {'.', ','}) {
    SetDecimalSeparator(separator);
    for (const RuleCase& c : RuleCases()) {
      EXPECT_EQ(bString_Is_Number(c.text, c.integer_only, c.lower, c.upper), c.expected)
          << c.name << " with separator " << separator;
    }
  }
  EXPECT_TRUE(headless->Boxes.empty());
}

TEST(StringReplaceAll, Table) {
  struct Case {
    const char* source;
    const char* old_text;
    const char* new_text;
    const char* expected;
  };
  // In "aaa" the first two letters become "b" and the search goes on at the third, giving "ba". If
  // the new text were searched again, replacing "ab" with "abab" would never end.
  const Case cases[] = {
      {"1,5", ",", ".", "1.5"},
      {"a,b,c", ",", "", "abc"},
      {"aaa", "aa", "b", "ba"},              // left to right, no overlap
      {"abab", "ab", "abab", "abababab"},    // the new text is not searched again
      {"Edit_edit", "edit", "X", "Edit_X"},  // case-sensitive
      {"abc", "", "X", "abc"},               // nothing to find
      {"", "a", "b", ""},
      {"-2.5-", "-", "", "2.5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sString_Replace_All(c.source, c.old_text, c.new_text), c.expected) << c.source;
  }
}

TEST_F(NumericTextTest, StringToFloatReadsTrimmedTextInExtendedPrecision) {
  struct Case {
    char separator;
    const char* text;
    long double value;
  };
  const Case cases[] = {
      {'.', "  2,5  ", 2.5L},     {',', "  2.5  ", 2.5L},
      {'.', "\t-0.5\r\n", -0.5L}, {'.', "0.16999", 0.16999L},
      {'.', ".", 0.0L},           {'.', "20", 20.0L},
      {',', "-10,25", -10.25L},   {'.', "0.0000001", 0.0000001L},
  };
  for (const Case& c : cases) {
    SetDecimalSeparator(c.separator);
    // Compared exactly with long double literals, so where that type is wider, a value rounded to
    // double on the way, such as 0.16999, would fail.
    EXPECT_EQ(dString_To_Float(c.text), c.value) << c.text;
  }
  EXPECT_TRUE(headless->Boxes.empty());
}

TEST_F(NumericTextTest, StringToFloatReportsTextThatIsNotANumber) {
  struct Case {
    char separator;
    const char* text;
    const char* quoted;  // the text as the message quotes it
  };
  // The message quotes the text after trimming and after its separators are changed to the current
  // one: "1,2,3" under a dot is quoted as "1.2.3". The row with percent signs checks that the text
  // is not taken as a format string.
  const Case cases[] = {
      {'.', "", ""},           {'.', "   ", ""},      {'.', "-", "-"},     {'.', "1,2,3", "1.2.3"},
      {',', "1.2.3", "1,2,3"}, {',', " 1e3 ", "1e3"}, {'.', "5 5", "5 5"}, {'.', "%s%n", "%s%n"},
  };
  for (const Case& c : cases) {
    SetDecimalSeparator(c.separator);
    headless->Boxes.clear();
    // The text "-1" would give the same value, so only the box tells a failure from a real -1.
    EXPECT_EQ(dString_To_Float(c.text), -1.0L) << c.text;
    ASSERT_EQ(headless->Boxes.size(), 1u) << c.text;
    const THeadlessBackend::Box& box = headless->Boxes[0];
    EXPECT_EQ(box.Text, std::string("Входные данные '") + c.quoted +
                            "' не являются числом. Вместо него возвращено -1.");
    EXPECT_EQ(box.Caption, "Сообщение функции dString_To_Float.");
    EXPECT_EQ(box.Icon(), MB_ICONERROR);
    EXPECT_EQ(box.Buttons(), MB_OK);
  }
}

// An edit wired as the settings panel wires its edits: the change handler runs the guard.
class EditGuardTest : public NumericTextTest {
 protected:
  // The hint starts as the text, so a refusal before any accepted change has something to put
  // back. The handler is attached last, so filling the edit is neither checked nor counted. It
  // reads edit through this, so after another Wire an older edit must not be changed: its handler
  // would check the newer one.
  void Wire(const std::string& text, bool integer_only, double lower, double upper) {
    edit = new TEdit(form);
    edit->SetText(text);
    edit->SetHint(text);
    edit->OnChange = [=, this](TObject*) {
      ++changes;
      vEdit_Number_Check(edit, integer_only, lower, upper);
    };
  }

  TEdit* edit = nullptr;
  // Runs of the change handler, including those set off by restored text.
  int changes = 0;
};

TEST_F(EditGuardTest, AcceptedChangeKeepsTextAndCaretAndRecordsSevenDecimals) {
  SetDecimalSeparator('.');
  Wire("0.0217", false, 0.00001, 0);
  // The second argument is the caret position after the change. The accepted text stays as typed;
  // only the hint gets seven decimals, written with the current separator.
  edit->UserEdit("0.0138", 6);
  EXPECT_EQ(edit->Text(), "0.0138");
  EXPECT_EQ(edit->Hint(), "0.0138000");
  EXPECT_EQ(edit->SelStart(), 6);
  EXPECT_EQ(changes, 1);
  edit->UserEdit("2", 1);
  EXPECT_EQ(edit->Hint(), "2.0000000");
  edit->UserEdit("2,5", 3);  // typed with the other separator
  EXPECT_EQ(edit->Text(), "2,5");
  EXPECT_EQ(edit->Hint(), "2.5000000");
  EXPECT_TRUE(headless->Boxes.empty());
}

TEST_F(EditGuardTest, RefusedKeystrokeRestoresLastAcceptedTextAndCaret) {
  SetDecimalSeparator(',');
  Wire("1", false, -10, 20);
  edit->UserEdit("1,5", 3);
  ASSERT_EQ(edit->Hint(), "1,5000000");
  changes = 0;
  edit->UserEdit("1,5a", 4);  // 'a' typed at the end
  EXPECT_EQ(edit->Text(), "1,5000000");
  EXPECT_EQ(edit->Hint(), "1,5000000");
  // The caret goes one place back from 4, to where it stood before the 'a' was typed.
  EXPECT_EQ(edit->SelStart(), 3);
  EXPECT_EQ(changes, 2);  // the keystroke, then the restored text
  changes = 0;
  edit->UserEdit("1,50000001", 2);  // digits typed inside: still a number within the bounds
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(edit->Text(), "1,50000001");
  // The accepted 1,50000001 was recorded with seven decimals, so this refusal restores 1,5000000
  // and not the exact text that stood there.
  edit->UserEdit("21,50000001", 1);  // above the upper bound
  EXPECT_EQ(edit->Text(), "1,5000000");
  EXPECT_EQ(edit->SelStart(), 0);
  EXPECT_TRUE(headless->Boxes.empty());
}

TEST_F(EditGuardTest, RefusalAtTheStartLeavesCaretAtTheStart) {
  SetDecimalSeparator('.');
  Wire("5", false, 0, 0);
  edit->UserEdit("x5", 0);
  EXPECT_EQ(edit->Text(), "5");
  // One place back from 0 would be negative, so the caret stays at 0.
  EXPECT_EQ(edit->SelStart(), 0);
}

TEST_F(EditGuardTest, EditCannotBeEmptied) {
  SetDecimalSeparator('.');
  Wire("7", false, 0, 0);
  edit->UserEdit("", 0);
  EXPECT_EQ(edit->Text(), "7");          // the text recorded when the window was built
  EXPECT_EQ(edit->Hint(), "7.0000000");  // the restored text was accepted in its turn
  // A lone minus is refused as well, so a negative number has to be made by putting the minus
  // before digits already there. The text restored now is the seven-decimal form recorded when "7"
  // was put back.
  edit->UserEdit("-", 1);
  EXPECT_EQ(edit->Text(), "7.0000000");
  EXPECT_EQ(edit->SelStart(), 0);
}

TEST_F(EditGuardTest, WholeNumberEditKeepsAWholeNumberText) {
  SetDecimalSeparator('.');
  Wire("100000", true, 1, 100000);
  edit->UserEdit("250", 3);
  // Recorded without decimals, since 250.0000000 would fail the integer-only rule when put back.
  EXPECT_EQ(edit->Hint(), "250");
  edit->UserEdit("2500.", 5);  // a separator is refused
  EXPECT_EQ(edit->Text(), "250");
  // One back from 5 is 4, past the end of "250", so the caret stops at 3.
  EXPECT_EQ(edit->SelStart(), 3);
  edit->UserEdit("100001", 6);  // above the bound
  EXPECT_EQ(edit->Text(), "250");
  EXPECT_TRUE(bString_Is_Number(edit->Hint(), true, 1, 100000));
}

// The recorded text must pass the edit's own rule when it is put back; otherwise a refusal would
// leave a text in the edit that is not a number.
TEST_F(EditGuardTest, RecordedTextAlwaysPassesTheEditsRule) {
  SetDecimalSeparator('.');
  struct Case {
    const char* accepted;
    double lower;
    const char* hint;
  };
  // In the second row seven decimals would give 0.0000100, which is not above the bound, so the
  // text is recorded as typed. In the third, 0.0000200 still passes and is used.
  const Case cases[] = {
      {"12345678901234567", 0, "12345678901234567"},    // seven decimals would need an exponent
      {"0.0000100000001", 0.00001, "0.0000100000001"},  // seven decimals would fall on the bound
      {"0.00002", 0.00001, "0.0000200"},
  };
  for (const Case& c : cases) {
    Wire("1", false, c.lower, 0);
    edit->UserEdit(c.accepted, 1);
    EXPECT_EQ(edit->Hint(), c.hint) << c.accepted;
    // The added letter breaks the number rule whatever the bounds, which forces the recorded text
    // back into the edit.
    edit->UserEdit(std::string(c.accepted) + "x", 2);
    EXPECT_EQ(edit->Text(), c.hint) << c.accepted;
  }
}

TEST_F(EditGuardTest, ProgramSetTextIsGuardedLikeTyping) {
  SetDecimalSeparator('.');
  Wire("3", false, -10, 20);
  // The handler runs once for 25, which is refused, and once for the restored 3. That second run
  // accepts its text, which ends the chain.
  edit->SetText("25");  // e.g. a loaded setting out of bounds
  EXPECT_EQ(edit->Text(), "3");
  EXPECT_EQ(changes, 2);
  changes = 0;
  edit->SetText("3");  // no change runs nothing
  EXPECT_EQ(changes, 0);
}

}  // namespace
