// A caption set as a number reads as the text the number formats would give, and the view is
// told of changes as it needs to be: of every change of text, once per round of its reads.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/forms/headless_backend.h"

namespace {

// Counts what the view is told; a view with rounds starts a new one when it reads.
class TellingBackend : public THeadlessBackend {
 public:
  void ComponentChanged(TComponent* component) override { told.push_back(component); }
  void ViewReads() { NextChangeRound(); }
  std::vector<TComponent*> told;
};

class CaptionNumber : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDecimalSeparator('.');
    auto owned = std::make_unique<TellingBackend>();
    backend = owned.get();
    app = std::make_unique<TApplication>(std::move(owned));
    app->CreateForm(form);
    label = new TLabel(form);
    backend->told.clear();
  }
  void TearDown() override {
    app.reset();
    SetDecimalSeparator('.');
  }

  TellingBackend* backend = nullptr;
  std::unique_ptr<TApplication> app;
  TForm* form = nullptr;
  TLabel* label = nullptr;
};

struct TextRow {
  const char* name;
  long double value;
  TFloatFormat format;
  int precision;
  int digits;
  const char* text;
};

class CaptionNumberText : public CaptionNumber, public ::testing::WithParamInterface<TextRow> {};

TEST_P(CaptionNumberText, ReadsAsTheFormattedText) {
  const TextRow row = GetParam();
  label->SetCaptionNumber(row.value, row.format, row.precision, row.digits);
  EXPECT_EQ(label->Caption(), row.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CaptionNumberText,
    ::testing::Values(TextRow{"Tenth", 0.1f, TFloatFormat::ffGeneral, 15, 0, "0.100000001490116"},
                      TextRow{"Whole", 1234.0f, TFloatFormat::ffGeneral, 15, 0, "1234"},
                      TextRow{"Negative", -2.5f, TFloatFormat::ffGeneral, 15, 0, "-2.5"},
                      TextRow{"Small", 0x1p-15f, TFloatFormat::ffGeneral, 15, 0, "3.0517578125E-5"},
                      TextRow{"Zero", 0.0f, TFloatFormat::ffGeneral, 15, 0, "0"},
                      TextRow{"FixedSeven", 0.0012345L, TFloatFormat::ffFixed, 15, 7, "0.0012345"},
                      TextRow{"FixedPadded", 0.02L, TFloatFormat::ffFixed, 15, 7, "0.0200000"},
                      TextRow{"FixedZero", 0.0f, TFloatFormat::ffFixed, 15, 7, "0.0000000"},
                      TextRow{"NotANumber", std::numeric_limits<float>::quiet_NaN(), TFloatFormat::ffGeneral,
                              15, 0, "NAN"}),
    [](const ::testing::TestParamInfo<TextRow>& info) { return std::string(info.param.name); });

TEST_F(CaptionNumber, TheLatestNumberShowsWithTheSeparatorOfItsMoment) {
  label->SetCaptionNumber(1.5L);
  label->SetCaptionNumber(2.25L);
  SetDecimalSeparator(',');
  EXPECT_EQ(label->Caption(), "2.25");
  label->SetCaptionNumber(3.75L);
  SetDecimalSeparator('.');
  EXPECT_EQ(label->Caption(), "3,75");
  label->SetCaptionNumber(3.75L);  // the same number under another separator reads otherwise
  EXPECT_EQ(label->Caption(), "3.75");
}

TEST_F(CaptionNumber, APlainTextReplacesTheNumberAndANumberReplacesTheText) {
  label->SetCaptionNumber(7.0L);
  label->SetCaption("-2147483647");
  EXPECT_EQ(label->Caption(), "-2147483647");
  label->SetCaptionNumber(7.0L);
  EXPECT_EQ(label->Caption(), "7");
}

TEST_F(CaptionNumber, TheViewIsToldOfEveryNewNumberAndNotOfTheSameOne) {
  label->SetCaption("128");
  backend->told.clear();
  label->SetCaptionNumber(128.0L);  // the same text as before
  EXPECT_TRUE(backend->told.empty());
  label->SetCaptionNumber(0.5L);
  label->SetCaptionNumber(0.5L);
  EXPECT_EQ(backend->told.size(), 1u);
  label->SetCaptionNumber(-0.0L);
  label->SetCaptionNumber(0.0L);  // 0 after -0: told, the view compares the texts itself
  EXPECT_EQ(backend->told.size(), 3u);
  label->SetCaption("0");  // the text it already shows
  EXPECT_EQ(backend->told.size(), 3u);
}

TEST_F(CaptionNumber, AViewWithRoundsIsToldOncePerComponentBetweenItsReads) {
  auto* other = new TLabel(form);
  backend->ViewReads();
  backend->told.clear();
  for (int i = 1; i <= 5; ++i) {
    label->SetCaptionNumber(i);
    other->SetColor(i % 2 ? clRed : clBtnFace);
  }
  ASSERT_EQ(backend->told.size(), 2u);
  EXPECT_EQ(backend->told[0], label);
  EXPECT_EQ(backend->told[1], other);
  backend->ViewReads();
  label->SetCaptionNumber(6);
  label->SetCaptionNumber(7);
  EXPECT_EQ(backend->told.size(), 3u);
  EXPECT_EQ(label->Caption(), "7");
}

}  // namespace
