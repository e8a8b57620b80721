/*
 * Turns one channel of a stored run into a plot: its readings become the series, and its figures
 * become the reference lines and the tolerance band.
 */
#include "records/channel_plot.h"

std::string sChannel_Plot_Caption(int channel) {
  return "График канала " + std::to_string(channel);
}

TPlot Channel_Plot(const RunResult& result, int channel) {
  const RunSeries& series = result.Series;
  const ChannelResult& c = result.Channels[static_cast<size_t>(channel)];
  TPlot plot;
  plot.Title = sChannel_Plot_Caption(channel);
  plot.XTitle = "Цикл";
  plot.YTitle = "Uсчит., В";
  plot.SeriesName = "Uсчит.";
  // Sample 0 of the plot is the stored sample at First; Count values are copied from there.
  const float* first = &series.Store->InputSeries[channel][series.First];
  plot.Values.assign(first, first + series.Count);
  plot.Lines.push_back({"Uрасч.", c.Expected, clGreen});
  if (c.Measured) plot.Lines.push_back({"Uсчит.ср.", c.Average, RGB(0, 0, 255)});
  plot.HasBand = true;
  plot.BandName = "Допуск Uразбр. макс.";
  plot.BandLow = static_cast<double>(c.Expected) - result.Tolerances.Deltas;
  plot.BandHigh = static_cast<double>(c.Expected) + result.Tolerances.Deltas;
  return plot;
}
