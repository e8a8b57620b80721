// A plot of one series over its sample index, with horizontal reference lines and a band:
// what a chart window shows (through the record views, `record_views.h`), built by the records.
#pragma once

#include <string>
#include <vector>

#include "platform/forms/graphics.h"

struct TPlotLine {
  std::string Name;
  double Value = 0.0;
  TColor Color = clBlack;
};

struct TPlot {
  std::string Title;  // the window's caption
  std::string XTitle;
  std::string YTitle;
  std::string SeriesName;
  std::vector<float> Values;  // the value of sample x is Values[x]
  std::vector<TPlotLine> Lines;
  // Values strictly outside [BandLow, BandHigh] are marked red.
  bool HasBand = false;
  std::string BandName;
  double BandLow = 0.0;
  double BandHigh = 0.0;
};
