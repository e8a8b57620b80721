// How sizes, texts and carets of the toolkit translate into Qt terms.
#include <gtest/gtest.h>

#include "platform/forms_qt/qt_look.h"

// Pixels are points * 96 / 72, rounded to the nearest: 8 gives 10.67 and so 11, 10 gives 13.33 and
// so 13, 12 gives exactly 16.
TEST(QtLook, FontPointsBecomeThePixelsOfA96DpiScreen) {
  struct Row {
    int points, pixels, edit_height;
  };
  // 8 pt edits are 21 high and 10 pt grid edits 24, as the window was laid out for.
  for (const Row& row : {Row{8, 11, 21}, Row{10, 13, 24}, Row{12, 16, 27}}) {
    SCOPED_TRACE(row.points);
    EXPECT_EQ(FontPixelSize(row.points), row.pixels);
    EXPECT_EQ(AutoEditHeight(row.points), row.edit_height);
  }
}

TEST(QtLook, FontKeepsBoldUnderlineAndPixelSize) {
  TFont font;
  font.Size = 10;
  font.Bold = true;
  font.Underline = true;
  const QFont qfont = ToQFont(font);
  EXPECT_EQ(qfont.pixelSize(), 13);
  EXPECT_TRUE(qfont.bold());
  EXPECT_TRUE(qfont.underline());
  EXPECT_EQ(qfont.family(), SansFamily());
}

// Only the 8 pt rows get the narrowed face, bold or not; 10 and 12 pt fall back to SansFamily with
// no stretch set. Stretch is a percentage of the normal width, so 87 is narrower.
TEST(QtLook, TheWindowFontIsANarrowedArialMetricFaceAndTheGridKeepsItsOwn) {
  struct Row {
    int points;
    bool bold;
    const char* family;  // none: the grid's face
    int stretch;
    int pixels;
  };
  const Row rows[] = {
      {8, false, "Liberation Sans", 87, 11},
      {8, true, "Liberation Sans", 87, 11},
      {10, true, nullptr, QFont::AnyStretch, 13},
      {12, false, nullptr, QFont::AnyStretch, 16},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.points);
    TFont font;
    font.Size = row.points;
    font.Bold = row.bold;
    const QFont qfont = ToQFont(font);
    EXPECT_EQ(qfont.family(), row.family ? QString(row.family) : SansFamily());
    EXPECT_EQ(qfont.stretch(), row.stretch);
    EXPECT_EQ(qfont.pixelSize(), row.pixels);
    EXPECT_EQ(qfont.bold(), row.bold);
  }
  EXPECT_EQ(SansFamily(), QString("DejaVu Sans Condensed"));
}

// Without the accelerator rule the caption is shown as it stands. With it a doubled ampersand
// becomes one, a single one disappears, and so does one at the very end.
TEST(QtLook, LabelTextFollowsTheAcceleratorRule) {
  struct Row {
    const char* caption;
    bool accel;
    const char* shown;
  };
  const Row rows[] = {
      {"A&&B", false, "A&&B"},   {"A&&B", true, "A&B"}, {"&Пуск", true, "Пуск"},
      {"&Пуск", false, "&Пуск"}, {"end&", true, "end"}, {"0.000000", true, "0.000000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.caption);
    EXPECT_EQ(LabelText(row.caption, row.accel), QString::fromUtf8(row.shown));
  }
}

// Character 2 lies after the pair, at unit 1 + 2 = 3, and each row is checked in both directions.
// The literal is split before "b" because b is a hex digit and would be read as part of the \x80
// escape.
TEST(QtLook, CaretCountsCharactersNotUtf16Units) {
  // "a", a character outside the basic plane (two UTF-16 units), "b".
  const QString text = QString::fromUtf8(
      "a\xF0\x9F\x98\x80"
      "b");
  struct Row {
    int characters, units;
  };
  for (const Row& row : {Row{0, 0}, Row{1, 1}, Row{2, 3}, Row{3, 4}}) {
    SCOPED_TRACE(row.characters);
    EXPECT_EQ(CaretToWidget(text, row.characters), row.units);
    EXPECT_EQ(CaretFromWidget(text, row.units), row.characters);
  }
  EXPECT_EQ(CaretToWidget(text, 10), 4);  // beyond the end: the end
  // Cyrillic letters take two bytes in UTF-8 but one UTF-16 unit, so the position is unchanged.
  EXPECT_EQ(CaretFromWidget(QString::fromUtf8("Жук"), 2), 2);
}

// The expected values are fixed, so a desktop theme with other colours must not alter them.
TEST(QtLook, SystemColoursResolveToTheClassicScheme) {
  EXPECT_EQ(ToQColor(clBtnFace), QColor(240, 240, 240));
  EXPECT_EQ(ToQColor(clWindow), QColor(255, 255, 255));
  EXPECT_EQ(ToQColor(clMoneyGreen), QColor(192, 220, 192));
  EXPECT_EQ(ToQColor(clMaroon), QColor(128, 0, 0));
}
