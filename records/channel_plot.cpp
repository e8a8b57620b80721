#include "records/channel_plot.h"

#include "measure/store/measurement_store.h"
#include "records/run_csv.h"
#include "records/run_summary.h"

std::string sChannel_Plot_Caption(int channel) { return "График канала " + std::to_string(channel); }

TPlot Channel_Plot(int channel) {
  const MeasurementStoreData& store = MeasurementStore;
  const int n = iRun_Csv_Row_Count();
  TPlot plot;
  plot.Title = sChannel_Plot_Caption(channel);
  plot.XTitle = "Цикл";
  plot.YTitle = "Uсчит., В";
  plot.SeriesName = "Uсчит.";
  plot.Values.assign(store.InputSeries[channel], store.InputSeries[channel] + n);
  const float expected = store.AccountVoltages[channel];
  plot.Lines.push_back({"Uрасч.", expected, clGreen});
  plot.Lines.push_back({"Uсчит.ср.", vChannel_Summaries()[static_cast<size_t>(channel)].Average, RGB(0, 0, 255)});
  plot.HasBand = true;
  plot.BandName = "Допуск Uразбр. макс.";
  plot.BandLow = static_cast<double>(expected) - store.ToleranceDeltas;
  plot.BandHigh = static_cast<double>(expected) + store.ToleranceDeltas;
  return plot;
}
