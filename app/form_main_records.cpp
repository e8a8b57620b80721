// The run's records: the menu bar, the grid's pop-up menu, and their handlers, which write the
// data files, show a channel's plot and print the test report.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/environment_guards.h"
#include "app/form_main.h"
#include "app/settings_file.h"
#include "board/driver_calls.h"
#include "measure/store/measurement_store.h"
#include "platform/driver/backend.h"
#include "records/channel_plot.h"
#include "records/record_names.h"
#include "records/report_layout.h"
#include "records/run_csv.h"
#include "records/run_record.h"
#include "records/run_summary.h"

namespace {

const char* const ERROR_CAPTION = "Ошибка!";
const char* const RECORD_ITEMS[] = {"MenuItem_Records_Save", "MenuItem_Records_Report", "MenuItem_Records_Plot"};

std::unique_ptr<TMenuItem> pItem(const std::string& name, const std::string& caption, const std::string& short_cut,
                                 TNotifyEvent on_click) {
  auto item = std::make_unique<TMenuItem>(caption, short_cut);
  item->SetName(name);
  item->OnClick = std::move(on_click);
  return item;
}

std::tm tmNow() {
  const std::time_t now = std::time(nullptr);
  return *std::localtime(&now);
}

// Record files go where the settings file lives.
std::string sRecords_Folder() { return std::filesystem::path(sSettings_Path()).parent_path().string(); }

// Writes through a file beside the target and puts it in place only when every byte got there,
// so a refused or failed write leaves whatever the target held.
bool bText_File_Write(const std::string& path, const std::function<void(std::ofstream&)>& write) {
  const std::string part = path + ".part";
  {
    std::ofstream file(part, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    write(file);
    file.close();
    if (!file) {
      std::remove(part.c_str());
      return false;
    }
  }
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    std::remove(part.c_str());
    return false;
  }
  return true;
}

void vWrite_Refused(const std::string& path) {
  Application->MessageBox("Не удалось записать файл \"" + path +
                              "\". Данные прогона сохранены в программе: выберите другую папку или имя файла.",
                          ERROR_CAPTION, MB_OK | MB_ICONERROR);
}

// The channel a grid cell belongs to: the number that ends its name after "_Channel".
int iChannel_Of(const TControl* control) {
  if (control == nullptr) return -1;
  const std::string& name = control->Name();
  const size_t at = name.rfind("_Channel");
  if (at == std::string::npos) return -1;
  const std::string digits = name.substr(at + 8);
  if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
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
  file->Add(pItem("MenuItem_File_Split", "-", "", nullptr));
  file->Add(pItem("MenuItem_Exit", "Выход", "", member(&TForm_Main::MenuItem_ExitClick)));
  TMenuItem* view = bar.Add(pItem("MenuItem_View", "Вид", "", nullptr));
  view->Add(pItem("MenuItem_Records_Plot", "График канала…", "", member(&TForm_Main::MenuItem_Records_PlotClick)));
  TMenuItem* help = bar.Add(pItem("MenuItem_Help", "Справка", "", nullptr));
  help->Add(pItem("MenuItem_About", "О программе", "", member(&TForm_Main::MenuItem_AboutClick)));

  PopupMenu_Grid = std::make_unique<TPopupMenu>();
  PopupMenu_Grid->Items().Add(
      pItem("MenuItem_Grid_Plot", sChannel_Plot_Caption(0), "", member(&TForm_Main::MenuItem_Grid_PlotClick)));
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
  std::string path = sRun_File_Path(sRecords_Folder(), tmNow());
  if (!Application->SaveFileDialog("Сохранить данные прогона", "CSV (*.csv)", path)) return;
  // The window may have closed, or a run begun, while the dialog was open.
  if (!bRun_Records_Available()) return;
  const bool data_written = bText_File_Write(path, [](std::ofstream& file) {
    file << sRun_Csv_Header();
    const int rows = iRun_Csv_Row_Count();
    for (int cycle = 0; cycle < rows && file; ++cycle) file << sRun_Csv_Row(cycle);
  });
  if (!data_written) {
    vWrite_Refused(path);
    return;
  }
  const std::string summary_path = sSummary_Path(path);
  if (!bText_File_Write(summary_path, [](std::ofstream& file) { file << sRun_Summary_Csv(); }))
    vWrite_Refused(summary_path);
}

void TForm_Main::MenuItem_Records_ReportClick(TObject* /*Sender*/) {
  if (!bRun_Records_Available()) return;
  const char* const caption = "Отчет о проверке";
  std::string serial, operator_name;
  if (!Application->InputQuery(caption, "Заводской номер платы:", serial) || !bRun_Records_Available()) return;
  if (!Application->InputQuery(caption, "Оператор:", operator_name) || !bRun_Records_Available()) return;
  const std::tm now = tmNow();
  std::string path = sReport_File_Path(sRecords_Folder(), now);
  if (!Application->SaveFileDialog(caption, "PDF (*.pdf)", path) || !bRun_Records_Available()) return;
  ReportInputs inputs;
  inputs.DateTime = sRecord_Date_Time(now);
  inputs.BoardNumber = std::to_string(BoardNumber);
  inputs.DeviceName = DeviceName;
  inputs.Library = DriverDescription();
  inputs.Serial = serial;
  inputs.Operator = operator_name;
  std::string error;
  if (!Application->WriteReport(Report_Layout(inputs), path, error)) vWrite_Refused(path);
}

void TForm_Main::MenuItem_ExitClick(TObject* /*Sender*/) { Close(); }

void TForm_Main::MenuItem_Records_PlotClick(TObject* /*Sender*/) {
  if (!bRun_Records_Available()) return;
  std::string text = "0";
  if (!Application->InputQuery("График канала", "Номер канала (от 0 до 31):", text) || !bRun_Records_Available())
    return;
  const bool digits = !text.empty() && text.size() <= 2 && text.find_first_not_of("0123456789") == std::string::npos;
  const int channel = digits ? std::stoi(text) : -1;
  if (channel < 0 || channel >= CHANNEL_COUNT) {
    Application->MessageBox("Номер канала должен быть целым числом от 0 до 31.", ERROR_CAPTION,
                            MB_OK | MB_ICONERROR);
    return;
  }
  Application->ShowPlot(Channel_Plot(channel));
}

void TForm_Main::MenuItem_AboutClick(TObject* /*Sender*/) {
  Application->MessageBox(Application->Title() + "\nВерсия " + sFile_Version() +
                              "\nБиблиотека устройства: " + DriverDescription() +
                              "\nФайл настроек: " + sSettings_Path(),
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
  Application->ShowPlot(Channel_Plot(popup_channel_));
}
