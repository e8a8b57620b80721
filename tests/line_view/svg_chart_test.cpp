// The server's charts: named axes with units, escaped texts, values where they belong.
#include <gtest/gtest.h>

#include <cmath>

#include "line_view/svg_chart.h"

namespace {

// Each test fills an SvgChart, renders it with sSvg_Chart and searches the returned text, so the
// checks rest on exact markup: class names, attribute order and the text just before a closing
// tag. Occurrences counts drawn bars and points by their opening tag.
int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(LineViewSvg, AxesNamedAndTextsEscaped) {
  SvgChart chart;
  chart.Title = "Отказы <b>";
  chart.XLabel = "Канал";
  chart.YLabel = "Отказов, шт.";
  chart.Categories = {"К5", "<К7>"};
  chart.Values = {2, 3};
  const std::string svg = sSvg_Chart(chart);
  EXPECT_EQ(svg.find("<b>"), std::string::npos);
  EXPECT_EQ(svg.find("<К7>"), std::string::npos);
  EXPECT_NE(svg.find("&lt;К7&gt;"), std::string::npos);
  EXPECT_NE(svg.find(">Канал</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Отказов, шт.</text>"), std::string::npos);
  EXPECT_EQ(Occurrences(svg, "<rect class=\"bar\""), 2);
}

TEST(LineViewSvg, TallerBarForLargerValueAndGapsForNoValue) {
  SvgChart chart;
  chart.Categories = {"a", "b", "c"};
  // NAN marks a category without a value: three categories must give two bars, not a bar of zero
  // height.
  chart.Values = {1, NAN, 4};
  const std::string svg = sSvg_Chart(chart);
  ASSERT_EQ(Occurrences(svg, "<rect class=\"bar\""), 2);
  // Bar heights in drawing order.
  std::vector<double> heights;
  // The search starts at the first rect, so a height written earlier is not collected; stod stops
  // at the closing quote.
  for (size_t at = svg.find("height=\"", svg.find("<rect")); at != std::string::npos;
       at = svg.find("height=\"", at + 1))
    heights.push_back(std::stod(svg.substr(at + 8)));
  ASSERT_EQ(heights.size(), 2u);
  // The ratio is 4 / 1 only when bars grow from zero; the tolerance leaves room for rounded
  // coordinates.
  EXPECT_NEAR(heights[1] / heights[0], 4.0, 0.05);
}

TEST(LineViewSvg, RulesMarksAndLinesDrawn) {
  SvgChart chart;
  chart.Bars = false;
  chart.Categories = {"01.12", "02.12"};
  chart.Values = {0.5, 0.7};
  chart.Rules = {{0.6, "среднее", "mean"}};
  chart.Marks = {{0.5, "допуск 1", "tolerance"}};
  chart.Lines = {{{0.9, NAN}, "+3σ", "limit"}};
  const std::string svg = sSvg_Chart(chart);
  EXPECT_NE(svg.find("class=\"rule mean\""), std::string::npos);
  EXPECT_NE(svg.find(">среднее</text>"), std::string::npos);
  EXPECT_NE(svg.find("class=\"rule tolerance\""), std::string::npos);
  EXPECT_NE(svg.find("<path class=\"rule limit\""), std::string::npos);
  EXPECT_EQ(Occurrences(svg, "<circle class=\"point\""), 2);
}

TEST(LineViewSvg, SteadyValuesKeepAReadableScale) {
  SvgChart chart;
  chart.Bars = false;
  chart.Categories = {"a", "b"};
  chart.Values = {0.5, 0.5 + 1e-9};
  // The values differ by only 1e-9, so without a least span of 0.1 the tick labels would need many
  // decimals.
  chart.MinSpan = 0.1;
  const std::string svg = sSvg_Chart(chart);
  // Ticks a few hundredths apart, not billionths.
  EXPECT_NE(svg.find(">0,50</text>"), std::string::npos) << svg;
  EXPECT_EQ(svg.find("0,5000000"), std::string::npos);
}
