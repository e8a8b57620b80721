// Each channel's figures over the stored run, as the grid shows them and as the records judge
// them, and the summary CSV built from them.
#pragma once

#include <string>
#include <vector>

struct ChannelSummary {
  int Channel = 0;
  float Expected = 0.0f;      // AccountVoltages
  std::string Range;          // the caption of its range label
  float Average = 0.0f;       // input sum / n, summed in single precision as the grid does
  float SpreadMax = 0.0f;     // largest spread of the run
  float SpreadAverage = 0.0f; // spread sum / n
  float SpreadMin = 0.0f;     // smallest spread, for the offset-zero judgement
  float Scale = 0.0f;         // MultiplierAverages
  bool Checked = false;       // its box in "Стоп (допуска)" is checked: the channel is judged
  std::vector<std::string> Broken;  // the tolerances it broke, by the grid's column captions
  bool Failed() const { return Checked && !Broken.empty(); }
};

// The 32 channels over cycles 0 to ReadIndex, judged against the store's tolerances.
std::vector<ChannelSummary> vChannel_Summaries();

// The run's settings as the records name them: label and value, in order.
struct RunSetting {
  std::string Label;
  std::string Value;
};
std::vector<RunSetting> vRun_Settings();

// The summary CSV: a header row, one row per channel, an empty line, then a "Параметр,Значение"
// table of the tolerances and the rates.
std::string sRun_Summary_Csv();

// The summary's file beside the data file: "<name>.summary.csv" for "<name>.csv".
std::string sSummary_Path(const std::string& data_path);
