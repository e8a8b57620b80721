// Charts drawn on the server as SVG: categories along the bottom (days, channels, bins), bars or a
// line of values over them, horizontal rules (limits, a mean) and vertical marks (a tolerance).
// Axes carry their names with units; the text is escaped; nothing needs a script to be seen or
// printed.
#pragma once

#include <string>
#include <vector>

struct SvgRule {
  double Value = 0;   // on the value axis (horizontal rule) or in categories (vertical mark)
  std::string Label;  // drawn beside it
  std::string Class;  // "limit", "mean", "tolerance"
};

// A further line over the same categories (a limit that changes from day to day, say).
struct SvgLine {
  std::vector<double> Values;  // NaN leaves a gap
  std::string Label, Class;
};

struct SvgChart {
  std::string Title;
  std::string XLabel, YLabel;           // with units, e.g. "Ошибка, мВ"
  std::vector<std::string> Categories;  // one per value
  std::vector<double> Values;           // NaN leaves a gap
  bool Bars = true;                     // bars; otherwise a line with points
  bool Counts = false;                  // whole numbers: value ticks at least 1 apart
  double MinSpan = 0;                   // the value axis spans at least this much (a steady process's
                                        // chart is not blown up to its rounding noise)
  bool FixedRange = false;              // YMin..YMax as given; otherwise from the values and rules
  double YMin = 0, YMax = 1;
  std::vector<SvgRule> Rules;  // horizontal
  std::vector<SvgRule> Marks;  // vertical, in category units (0 = the first's centre)
  std::vector<SvgLine> Lines;  // drawn over the values, labelled at their last point
  int Width = 560, Height = 260;
};

std::string sSvg_Chart(const SvgChart& chart);
