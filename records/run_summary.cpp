#include "records/run_summary.h"

#include <algorithm>

#include "measure/store/measurement_store.h"
#include "records/record_numbers.h"
#include "records/run_csv.h"
#include "records/run_record.h"
#include "util/form_main.h"

namespace {

// The average spread is judged from this cycle index on, as on the grid.
constexpr int SPREAD_AVERAGE_FIRST_INDEX = 11;

std::string sYes_No(bool v) { return v ? "да" : "нет"; }

bool bBox_Checked(const std::string& name) {
  const TCheckBox* box = tcGet_Control<TCheckBox>(name);
  return box != nullptr && box->Checked();
}

std::string sCaption(const std::string& name) {
  const TLabel* label = tcGet_Control<TLabel>(name);
  return label ? label->Caption() : std::string();
}

// A CSV field: quoted when it holds a separator, a quote or a line break.
std::string sCsv_Field(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string sJoined(const std::vector<std::string>& items, const char* separator) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) text += (i ? separator : "") + items[i];
  return text;
}

}  // namespace

std::vector<ChannelSummary> vChannel_Summaries() {
  const MeasurementStoreData& store = MeasurementStore;
  const int n = iRun_Csv_Row_Count();
  std::vector<ChannelSummary> summaries;
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    ChannelSummary s;
    s.Channel = ch;
    s.Expected = store.AccountVoltages[ch];
    s.Range = sCaption("Label_Gains_Channel" + std::to_string(ch));
    // Single-precision sums in cycle order, as the grid forms them.
    float input_sum = 0.0f, spread_sum = 0.0f;
    float spread_max = -2147483648.0f, spread_min = 2147483648.0f;
    bool dropped = false;
    for (int i = 0; i < n; ++i) {
      input_sum += store.InputSeries[ch][i];
      const float spread = store.OffsetSeries[ch][i];
      if (spread > spread_max) spread_max = spread;
      if (spread < spread_min) spread_min = spread;
      spread_sum += spread;
      if (ch > 0 && store.InputSeries[ch - 1][i] - store.InputSeries[ch][i] > store.ToleranceInputs) dropped = true;
    }
    s.Average = input_sum / static_cast<float>(n);
    s.SpreadMax = spread_max;
    s.SpreadAverage = spread_sum / static_cast<float>(n);
    s.SpreadMin = spread_min;
    s.Scale = store.MultiplierAverages[ch];
    s.Checked = bBox_Checked("CheckBox_Stop_Channel" + std::to_string(ch));
    if (store.OffsetZeroMode) {
      if (s.SpreadMin * s.Scale > store.ToleranceOffsetAccounts) s.Broken.push_back("Uсмещ.расч.");
    } else {
      if (s.SpreadMax > store.ToleranceDeltas) s.Broken.push_back("Uразбр. макс.");
      if (s.SpreadAverage > store.ToleranceDeltaAverages && n - 1 >= SPREAD_AVERAGE_FIRST_INDEX)
        s.Broken.push_back("Uразбр.ср.");
      if (dropped) s.Broken.push_back("Uсчит.");
    }
    summaries.push_back(s);
  }
  return summaries;
}

std::vector<RunSetting> vRun_Settings() {
  const MeasurementStoreData& store = MeasurementStore;
  const TComboBox* range = tcGet_Control<TComboBox>("ComboBox_Settings_Board_Gain");
  return {
      {"Частота запрошенная (Гц)", std::to_string(RunRecord.RequestedRateHz)},
      {"Частота достигнутая (Гц)", std::to_string(RunRecord.AchievedRateHz)},
      {"Диапазон по умолчанию", range ? range->Text() : std::string()},
      {"Допуск Uсмещ.расч. (В)", sRecord_Short(store.ToleranceOffsetAccounts)},
      {"Допуск Uразбр.ср. (В)", sRecord_Short(store.ToleranceDeltaAverages)},
      {"Допуск Uразбр. макс. (В)", sRecord_Short(store.ToleranceDeltas)},
      {"Допуск перепада Uсчит. (В)", sRecord_Short(store.ToleranceInputs)},
      {"Стоп при выходе за допуск", sYes_No(bBox_Checked("CheckBox_Settings_Stop"))},
      {"В фоне", sYes_No(store.BackgroundMode)},
      {"Режим расчета смещений 0", sYes_No(store.OffsetZeroMode)},
      {"Циклов сохранено", std::to_string(iRun_Csv_Row_Count())},
  };
}

std::string sRun_Summary_Csv() {
  std::string text =
      "Канал,Uрасч.,Uопорн.,Uсчит.ср.,Uразбр. макс.,Uразбр.ср.,Kмасшт.ср.расч.,Проверялся,Вне допуска\n";
  for (const ChannelSummary& s : vChannel_Summaries()) {
    text += std::to_string(s.Channel) + "," + sRecord_Float(s.Expected) + "," + sCsv_Field(s.Range) + "," +
            sRecord_Float(s.Average) + "," + sRecord_Float(s.SpreadMax) + "," + sRecord_Float(s.SpreadAverage) + "," +
            sRecord_Float(s.Scale) + "," + sYes_No(s.Checked) + "," + sCsv_Field(sJoined(s.Broken, "; ")) + "\n";
  }
  text += "\nПараметр,Значение\n";
  for (const RunSetting& setting : vRun_Settings())
    text += sCsv_Field(setting.Label) + "," + sCsv_Field(setting.Value) + "\n";
  return text;
}

std::string sSummary_Path(const std::string& data_path) {
  const std::string suffix = ".csv";
  std::string base = data_path;
  if (base.size() >= suffix.size() && base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0)
    base.erase(base.size() - suffix.size());
  return base + ".summary.csv";
}
