// The run's records: the menu bar, the grid's pop-up menu, and their handlers, which write the
// data files, show a channel's plot and print the test report.
#include <filesystem>
#include <utility>
#include <vector>

#include "app/archive_outcome.h"
#include "app/archive_station.h"
#include "app/environment_guards.h"
#include "app/form_main.h"
#include "app/journal_source.h"
#include "app/records_folder.h"
#include "app/settings_file.h"
#include "board/driver_calls.h"
#include "platform/driver/backend.h"
#include "records/channel_plot.h"
#include "records/record_names.h"
#include "records/record_set.h"
#include "records/record_views.h"
#include "records/run_record.h"
#include "records/sinks/record_sinks.h"
#include "records/utf8_text.h"
#include "store/measurement_store.h"

namespace {

const char* const ERROR_CAPTION = "Ошибка!";
const char* const RECORD_ITEMS[] = {"MenuItem_Records_Save", "MenuItem_Records_Report",
                                    "MenuItem_Records_Plot"};
// The sinks the two saves of the menu write, each with the sinks that go beside it.
const char* const DATA_SINK = "data-csv";
const char* const REPORT_SINK = "report-pdf";

// The operator named in the latest report, proposed for the next one.
std::string LastOperator;

std::unique_ptr<TMenuItem> pItem(const std::string& name, const std::string& caption,
                                 const std::string& short_cut, TNotifyEvent on_click) {
  auto item = std::make_unique<TMenuItem>(caption, short_cut);
  item->SetName(name);
  item->OnClick = std::move(on_click);
  return item;
}

void vWrite_Refused(const std::string& path, const std::string& reason) {
  Application->MessageBox("Не удалось записать файл \"" + path + "\"" +
                              (reason.empty() ? "" : ": " + reason) +
                              ". Данные прогона сохранены в программе: выберите другую папку или имя файла.",
                          ERROR_CAPTION, MB_OK | MB_ICONERROR);
}

// The file dialog asks about the file chosen; this asks, in one question, about every other file
// the save would replace. True when none exists or the operator agrees.
bool bReplace_Agreed(const std::vector<std::string>& paths) {
  std::string existing;
  for (const std::string& path : paths) {
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) existing += "\n" + path;
  }
  if (existing.empty()) return true;
  return Application->MessageBox("Эти файлы уже существуют и будут заменены:" + existing + "\nЗаменить?",
                                 "Подтверждение", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// A save of the window: the sink named and those beside it, the first at the path the operator
// chose, after one question about the other files it would replace. The first refusal is shown
// with its reason and ends the writing. False when nothing more is to be done with the result.
bool bSave_Sinks(RunResult& result, const char* lead, const std::string& path) {
  const std::vector<const RecordSink*> sinks = RecordSinksBeside(lead);
  std::vector<std::string> beside = RecordSetPathsAt(sinks, path);
  beside.erase(beside.begin());
  if (!bReplace_Agreed(beside) || !bRun_Records_Available()) return false;
  const std::vector<RecordSetRefusal> refused = RecordSetWriteAt(result, sinks, path);
  if (refused.empty()) return true;
  vWrite_Refused(refused[0].Path, refused[0].Error);
  return false;
}

// A text for the records that is not UTF-8 would not come back as typed: refused with a word.
bool bText_Typed_Whole(const std::string& text, const char* what) {
  if (bText_Is_Utf8(text)) return true;
  Application->MessageBox(
      std::string(what) + " содержит знаки не в кодировке UTF-8: отчет с ним не составляется.", ERROR_CAPTION,
      MB_OK | MB_ICONERROR);
  return false;
}

// The channel a grid cell belongs to: the number that ends its name after "_Channel".
int iChannel_Of(const TControl* control) {
  if (control == nullptr) return -1;
  const std::string& name = control->Name();
  const size_t at = name.rfind("_Channel");
  if (at == std::string::npos) return -1;
  const std::string digits = name.substr(at + 8);
  if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  const int channel = std::stoi(digits);
  return channel < CHANNEL_COUNT ? channel : -1;
}

}  // namespace

void TForm_Main::vRecords_Menu_Create() {
  MainMenu_Main = std::make_unique<TMainMenu>();
  TMenuItem& bar = MainMenu_Main->Items();
  auto member = [this](void (TForm_Main::*handler)(TObject*)) {
    return [this, handler](TObject* sender) { (this->*handler)(sender); };
  };
  TMenuItem* file = bar.Add(pItem("MenuItem_File", "Файл", "", nullptr));
  file->Add(pItem("MenuItem_Records_Save", "Сохранить данные прогона…", "Ctrl+S",
                  member(&TForm_Main::MenuItem_Records_SaveClick)));
  file->Add(pItem("MenuItem_Records_Report", "Отчет о проверке…", "Ctrl+P",
                  member(&TForm_Main::MenuItem_Records_ReportClick)));
  file->Add(pItem("MenuItem_Journal", "Журнал проверок…", "", member(&TForm_Main::MenuItem_JournalClick)));
  file->Add(pItem("MenuItem_File_Split", "-", "", nullptr));
  file->Add(pItem("MenuItem_Exit", "Выход", "", member(&TForm_Main::MenuItem_ExitClick)));
  TMenuItem* view = bar.Add(pItem("MenuItem_View", "Вид", "", nullptr));
  view->Add(
      pItem("MenuItem_Records_Plot", "График канала…", "", member(&TForm_Main::MenuItem_Records_PlotClick)));
  TMenuItem* help = bar.Add(pItem("MenuItem_Help", "Справка", "", nullptr));
  help->Add(pItem("MenuItem_About", "О программе", "", member(&TForm_Main::MenuItem_AboutClick)));

  PopupMenu_Grid = std::make_unique<TPopupMenu>();
  PopupMenu_Grid->Items().Add(pItem("MenuItem_Grid_Plot", sChannel_Plot_Caption(0), "",
                                    member(&TForm_Main::MenuItem_Grid_PlotClick)));
  PopupMenu_Grid->OnPopup = member(&TForm_Main::PopupMenu_GridPopup);

  vRecords_Menu_Enable();
  SetMenu(MainMenu_Main.get());
  SetPopupMenu(PopupMenu_Grid.get());
}

void TForm_Main::vRecords_Menu_Enable() {
  if (!MainMenu_Main) return;
  const bool available = bRun_Records_Available();
  for (const char* name : RECORD_ITEMS)
    if (TMenuItem* item = MainMenu_Main->Find(name)) item->SetEnabled(available);
  if (TMenuItem* item = PopupMenu_Grid->Find("MenuItem_Grid_Plot")) item->SetEnabled(available);
}

void TForm_Main::MenuItem_Records_SaveClick(TObject* /*Sender*/) {
  if (!bRun_Records_Available()) return;
  std::string path = sRun_File_Path(sRecords_Folder(), RunRecord.Result->Identity.EndSeconds);
  if (!Application->SaveFileDialog("Сохранить данные прогона", RecordSinkFilter(*Find_Record_Sink(DATA_SINK)),
                                   path))
    return;
  // The window may have closed, or a run begun, while the dialog was open.
  if (!bRun_Records_Available()) return;
  RunResult result = *RunRecord.Result;
  bSave_Sinks(result, DATA_SINK, path);
}

void TForm_Main::MenuItem_Records_ReportClick(TObject* /*Sender*/) {
  if (!bRun_Records_Available()) return;
  const char* const caption = "Отчет о проверке";
  std::string serial, operator_name = LastOperator;
  if (!Application->InputQuery(caption, "Заводской номер платы:", serial) || !bRun_Records_Available())
    return;
  if (serial.find_first_not_of(" \t") == std::string::npos) {
    Application->MessageBox("Заводской номер платы не указан: отчет без него не составляется.", ERROR_CAPTION,
                            MB_OK | MB_ICONERROR);
    return;
  }
  if (!bText_Typed_Whole(serial, "Заводской номер платы")) return;
  if (!Application->InputQuery(caption, "Оператор:", operator_name) || !bRun_Records_Available()) return;
  if (!bText_Typed_Whole(operator_name, "Оператор")) return;
  LastOperator = operator_name;
  std::string path = sReport_File_Path(sRecords_Folder(), serial, RunRecord.Result->Identity.EndSeconds);
  if (!Application->SaveFileDialog(caption, RecordSinkFilter(*Find_Record_Sink(REPORT_SINK)), path) ||
      !bRun_Records_Available())
    return;
  RunResult result = *RunRecord.Result;
  result.Serial = serial;
  result.Operator = operator_name;
  // The archive keeps the absolute paths of the files written.
  if (!bSave_Sinks(result, REPORT_SINK, path)) return;
  vArchive_Report(result);
}

// Every printed report is one archive entry; the operator hears of a spooled one once a session.
void TForm_Main::vArchive_Report(const RunResult& result) {
  std::string error;
  const ArchiveWrite written = eArchive_Station_Write(result, error);
  vArchive_Outcome_Show(written, error);
}

void TForm_Main::MenuItem_JournalClick(TObject* /*Sender*/) {
  std::string error;
  std::unique_ptr<Archive> archive = pArchive_Open(error);
  if (!archive) {
    Application->MessageBox("Архив проверок не открыт: " + error, ERROR_CAPTION, MB_OK | MB_ICONERROR);
    return;
  }
  InstalledRecordViews().ShowJournal(std::make_shared<TArchiveJournal>(std::move(archive)));
}

void TForm_Main::MenuItem_ExitClick(TObject* /*Sender*/) {
  Close();
}

void TForm_Main::MenuItem_Records_PlotClick(TObject* /*Sender*/) {
  if (!bRun_Records_Available()) return;
  std::string text = "0";
  if (!Application->InputQuery("График канала", "Номер канала (от 0 до 31):", text) ||
      !bRun_Records_Available())
    return;
  const bool digits =
      !text.empty() && text.size() <= 2 && text.find_first_not_of("0123456789") == std::string::npos;
  const int channel = digits ? std::stoi(text) : -1;
  if (channel < 0 || channel >= CHANNEL_COUNT) {
    Application->MessageBox("Номер канала должен быть целым числом от 0 до 31.", ERROR_CAPTION,
                            MB_OK | MB_ICONERROR);
    return;
  }
  InstalledRecordViews().ShowPlot(Channel_Plot(*RunRecord.Result, channel));
}

void TForm_Main::MenuItem_AboutClick(TObject* /*Sender*/) {
  Application->MessageBox(
      Application->Title() + "\nВерсия " + sFile_Version() +
          "\nБиблиотека устройства: " + DriverDescription() + "\nФайл настроек: " +
          (sSettings_Read_Only_File().empty()
               ? sSettings_Path()
               : sSettings_Read_Only_File() + " (только чтение: изменения не сохраняются)"),
      "О программе", MB_OK | MB_ICONINFORMATION);
}

void TForm_Main::PopupMenu_GridPopup(TObject* /*Sender*/) {
  popup_channel_ = iChannel_Of(PopupMenu_Grid->PopupComponent);
  TMenuItem* item = PopupMenu_Grid->Find("MenuItem_Grid_Plot");
  item->SetVisible(popup_channel_ >= 0);
  if (popup_channel_ >= 0) item->SetCaption(sChannel_Plot_Caption(popup_channel_));
  item->SetEnabled(bRun_Records_Available());
}

void TForm_Main::MenuItem_Grid_PlotClick(TObject* /*Sender*/) {
  if (popup_channel_ < 0 || !bRun_Records_Available()) return;
  InstalledRecordViews().ShowPlot(Channel_Plot(*RunRecord.Result, popup_channel_));
}
