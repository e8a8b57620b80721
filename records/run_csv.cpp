#include "records/run_csv.h"

#include <algorithm>

#include "measure/store/measurement_store.h"
#include "records/record_numbers.h"

int iRun_Csv_Row_Count() { return std::clamp<int>(MeasurementStore.ReadIndex, 0, CYCLE_CAPACITY - 1) + 1; }

std::string sRun_Csv_Header() {
  std::string header = "Цикл";
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    const std::string n = std::to_string(ch);
    header += ",Uсчит." + n + ",Uсчит.цифр." + n + ",Uразбр." + n;
  }
  return header + "\n";
}

std::string sRun_Csv_Row(int cycle) {
  const MeasurementStoreData& store = MeasurementStore;
  std::string row = std::to_string(cycle);
  row.reserve(CHANNEL_COUNT * 30);
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    row += ',';
    row += sRecord_Float(store.InputSeries[ch][cycle]);
    row += ',';
    row += sRecord_Float(store.CodeSeries[ch][cycle]);
    row += ',';
    row += sRecord_Float(store.OffsetSeries[ch][cycle]);
  }
  return row + "\n";
}
