/*
 * Turns a finished run's result into label and value pairs and into two CSV texts. vRun_Settings
 * gives the rates, tolerances and choices; vRun_Facts puts the verdict and identity before them
 * and evens out the columns; sRun_Facts_Csv lays that list out as one header row and one value
 * row. sRun_Summary_Csv goes through the channels instead. The figures come ready in the result
 * and are only formatted here.
 */
#include "records/run_summary.h"

#include "records/record_numbers.h"
#include "records/record_text.h"
#include "records/run_csv.h"

namespace {

std::string sYes_No(bool v) {
  return v ? "да" : "нет";
}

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
      {"Допуск Uсмещ.расч. (В)", sRecord_Float(t.OffsetAccounts), true},
      {"Допуск Uразбр.ср. (В)", sRecord_Float(t.DeltaAverages), true},
      {"Допуск Uразбр. макс. (В)", sRecord_Float(t.Deltas), true},
      {"Допуск перепада Uсчит. (В)", sRecord_Float(t.Inputs), true},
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
    // Blank instead of 0 for a channel without readings, so a default can't pass for a measured
    // voltage. Expected and Scale bypass it and are written for every channel.
    const auto figure = [&](float value) { return c.Measured ? sRecord_Float(value) : std::string(); };
    // The last column is empty for a measured channel that broke no tolerance; an unmeasured one
    // gives its Status() text there.
    text += std::to_string(c.Channel) + "," + sRecord_Float(c.Expected) + "," + sCsv_Field(c.Range) + "," +
            figure(c.Average) + "," + figure(c.SpreadMax) + "," + figure(c.SpreadAverage) + "," +
            sRecord_Float(c.Scale) + "," + sYes_No(c.Judged) + "," +
            sCsv_Field(c.Measured ? sJoined(c.BrokenCaptions(), "; ") : c.Status()) + "\n";
  }
  return text;
}

std::vector<RunSetting> vRun_Facts(const RunResult& result) {
  const RunIdentity& id = result.Identity;
  std::vector<RunSetting> facts = {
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
      {"Файл устройства", id.DeviceFile},
  };
  // Every run's file has the same columns, so the files of many runs make one table: a rate
  // that was never lowered leaves its notice's figure empty.
  std::vector<RunSetting> settings = vRun_Settings(result);
  // Index 2 is the place right after the two rates, where vRun_Settings puts this entry when the
  // rate was lowered. Changing the entries before it there means changing this index too.
  if (!result.RateLowered) settings.insert(settings.begin() + 2, {"Частота в уведомлении (Гц)", "", true});
  facts.insert(facts.end(), settings.begin(), settings.end());
  return facts;
}

std::string sRun_Facts_Csv(const RunResult& result) {
  std::string header, row;
  for (const RunSetting& fact : vRun_Facts(result)) {
    // The header decides the comma for both rows: its first label is never empty, while the first
    // value may be, and testing the row could then shift the values against their labels.
    const std::string separator = header.empty() ? "" : ",";
    header += separator + sCsv_Field(fact.Label);
    row += separator + (fact.Number ? fact.Value : sCsv_Field(fact.Value));
  }
  return CSV_BYTE_ORDER_MARK + header + "\n" + row + "\n";
}
