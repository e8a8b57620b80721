// Texts into HTML and links: every character that could end a text or an attribute is escaped.
#include <gtest/gtest.h>

#include <cmath>

#include "line_view/html_text.h"

// The last case holds an entity already: its ampersand is escaped again, because the input is
// taken as plain text and never as ready markup. Cyrillic bytes pass unchanged.
TEST(LineViewHtml, EscapesEveryMarkupCharacter) {
  const struct {
    std::string text, html;
  } cases[] = {
      {"SN-0042", "SN-0042"}, {"<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;"},
      {"a&b", "a&amp;b"},     {"\"quoted\"", "&quot;quoted&quot;"},
      {"it's", "it&#39;s"},   {"Иванов <script>", "Иванов &lt;script&gt;"},
      {"&amp;", "&amp;amp;"},
  };
  for (const auto& c : cases) EXPECT_EQ(sHtml(c.text), c.html) << c.text;
}

TEST(LineViewHtml, QueryValuesArePercentEncoded) {
  EXPECT_EQ(sUrl_Value("SN 1&x=2"), "SN%201%26x%3D2");
  EXPECT_EQ(sUrl_Value("Ив"), "%D0%98%D0%B2");
  EXPECT_EQ(sUrl_Value("a-b_c.d~"), "a-b_c.d~");
  // A pair with an empty value is left out, and when no pair remains there is no lone question
  // mark either.
  EXPECT_EQ(sQuery_String({{"serial", "a#b"}, {"operator", ""}, {"since", "2026-12-01"}}),
            "?serial=a%23b&since=2026-12-01");
  EXPECT_EQ(sQuery_String({{"serial", ""}}), "");
}

TEST(LineViewHtml, NumbersWithDecimalComma) {
  EXPECT_EQ(sNumber(57.142857, 1), "57,1");
  // A negative that rounds to zero loses its minus sign.
  EXPECT_EQ(sNumber(-0.0001, 2), "0,00");
  EXPECT_EQ(sNumber(-1.5, 1), "-1,5");
  EXPECT_EQ(sNumber(3, 0), "3");
  // Not a number is shown as a dash.
  EXPECT_EQ(sNumber(NAN, 2), "—");
}
