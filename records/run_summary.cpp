#include "records/run_summary.h"

#include "records/record_numbers.h"
#include "records/record_text.h"
#include "records/run_csv.h"

namespace {

std::string sYes_No(bool v) { return v ? "да" : "нет"; }

}  // namespace

std::vector<RunSetting> vRun_Settings(const RunResult& result) {
  const RunTolerances& t = result.Tolerances;
  std::vector<RunSetting> settings = {
      {"Частота запрошенная (Гц)", std::to_string(result.RequestedRateHz), true},
      {"Частота достигнутая (Гц)", sRecord_Fixed(result.AchievedRateHz, 0), true},
  };
  if (result.RateLowered)
    settings.push_back({"Частота в уведомлении (Гц)", std::to_string(result.NoticeRateHz), true});
  const std::vector<RunSetting> rest = {
      {"Диапазон по умолчанию", result.Choices.DefaultRange},
      {"Допуск Uсмещ.расч. (В)", sRecord_Short(t.OffsetAccounts), true},
      {"Допуск Uразбр.ср. (В)", sRecord_Short(t.DeltaAverages), true},
      {"Допуск Uразбр. макс. (В)", sRecord_Short(t.Deltas), true},
      {"Допуск перепада Uсчит. (В)", sRecord_Short(t.Inputs), true},
      {"Стоп при выходе за допуск", sYes_No(result.Choices.StopOnTolerance)},
      {"В фоне", sYes_No(result.Choices.Background)},
      {"Режим расчета смещений 0", sYes_No(result.Choices.OffsetZeroMode)},
      {"Подстройка Uопорн. под Uсчит.", sYes_No(result.Choices.GainsCalculate)},
      {"Циклов сохранено", std::to_string(result.CyclesStored), true},
  };
  settings.insert(settings.end(), rest.begin(), rest.end());
  return settings;
}

std::string sRun_Summary_Csv(const RunResult& result) {
  std::string text = CSV_BYTE_ORDER_MARK;
  text += "Канал,Uрасч.,Uопорн.,Uсчит.ср.,Uразбр. макс.,Uразбр.ср.,Kмасшт.ср.расч.,Проверялся,Вне допуска\n";
  for (const ChannelResult& c : result.Channels) {
    const auto figure = [&](float value) { return c.Measured ? sRecord_Float(value) : std::string(); };
    text += std::to_string(c.Channel) + "," + sRecord_Float(c.Expected) + "," + sCsv_Field(c.Range) + "," +
            figure(c.Average) + "," + figure(c.SpreadMax) + "," + figure(c.SpreadAverage) + "," +
            sRecord_Float(c.Scale) + "," + sYes_No(c.Judged) + "," +
            sCsv_Field(c.Measured ? sJoined(c.BrokenCaptions(), "; ") : c.Status()) + "\n";
  }
  const RunIdentity& id = result.Identity;
  text += "\nПараметр,Значение\n";
  std::vector<RunSetting> table = {
      {"Итог", result.Verdict},
      {"Итог по показаниям", result.Judgement},
      {"Причины", sJoined(result.Reasons, " ")},
      {"Имитация", sYes_No(id.Simulated)},
      {"Заводской номер", result.Serial},
      {"Оператор", result.Operator},
      {"Устройство", id.BoardName},
      {"Плата №", std::to_string(id.DeviceNumber), true},
      {"Библиотека устройства", id.Library},
      {"Начало прогона", id.Start},
      {"Конец прогона", id.End},
      {"Станция", id.Station},
      {"Версия программы", id.ProgramVersion},
  };
  if (!id.DeviceFile.empty()) table.push_back({"Файл устройства", id.DeviceFile});
  for (const RunSetting& setting : vRun_Settings(result)) table.push_back(setting);
  for (const RunSetting& setting : table)
    text += sCsv_Field(setting.Label) + "," + (setting.Number ? setting.Value : sCsv_Field(setting.Value)) + "\n";
  return text;
}

std::string sSummary_Path(const std::string& data_path) {
  const std::string suffix = ".csv";
  std::string base = data_path;
  if (base.size() >= suffix.size() && base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0)
    base.erase(base.size() - suffix.size());
  return base + ".summary.csv";
}
