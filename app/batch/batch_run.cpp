#include "app/batch/batch_run.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/archive_outcome.h"
#include "app/archive_station.h"
#include "app/batch/batch_backend.h"
#include "app/batch/batch_checks.h"
#include "app/batch/batch_progress.h"
#include "app/batch/batch_texts.h"
#include "app/form_main.h"
#include "app/records_folder.h"
#include "app/settings_file.h"
#include "measure/read_cycle.h"
#include "measure/run_control.h"
#include "platform/os/beep.h"
#include "platform/os/console.h"
#include "platform/os/user_folders.h"
#include "records/record_names.h"
#include "records/record_set.h"
#include "records/run_json.h"
#include "records/run_record.h"
#include "records/run_state.h"
#include "records/run_summary.h"
#include "records/sinks/record_sinks.h"
#include "store/measurement_store.h"
#include "store/run_span.h"
#include "util/main_window_controls.h"

namespace {

// What the run loop's hook reaches: the window and the progress of the run going on.
TForm_Main* g_form = nullptr;
TBatchProgress* g_progress = nullptr;
// Latches the first termination request, so that later cycles do not click the button again.
bool g_stop_asked = false;

void vBatch_Cycle() {
  if (g_progress)
    g_progress->Show(MeasurementStore.ReadIndex + 1,
                     llTime_Now_Microseconds() - LastRunSpan.StartMicroseconds);
  if (iTermination_Requested() != 0 && !g_stop_asked && g_form) {
    // As the operator's "СТОП": the cycles stored so far are the run, and its result says why.
    g_stop_asked = true;
    vRun_Record_Interrupted();
    if (eRun_State() == RunState::Running) g_form->Button_Settings_Start_Stop->Click();
  }
}

// Selects the board by device number in the form's combo box; with no number the form's own
// selection stays. std::stoi drops leading zeros, so "007" finds the item "7", and
// ParseCommandLine admits four digits at most, which keeps std::stoi from throwing. A missing
// combo box counts as a board not found.
bool bBoard_Choose(TForm_Main& form, const std::string& board, std::ostream& err) {
  if (board.empty()) return true;
  TComboBox* numbers = form.ComboBox_Settings_Board_Number;
  const int index = numbers ? numbers->Items().IndexOf(std::to_string(std::stoi(board))) : -1;
  if (index < 0) {
    err << "Kivmar_ADC: плата №" << board << " не найдена\n";
    return false;
  }
  numbers->SetItemIndex(index);
  return true;
}

// The result's outputs in the folder, named by the run's end and the serial, never over another
// run's files; the paths the JSON and the archive keep are absolute.
bool bOutputs_Write(RunResult& result, const std::string& folder, std::ostream& err) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  const std::vector<RecordSetRefusal> refused = vRecord_Set_Write(result, error ? folder : absolute.string());
  for (const RecordSetRefusal& r : refused)
    err << "Kivmar_ADC: не удалось записать файл \"" << r.Path << "\": " << r.Error << "\n";
  return refused.empty();
}

// The JSON result on standard output: a script that reads it must learn when it is not there
// (a closed standard output, a full disk, a reader gone).
bool bJson_Out(const RunResult& result, std::ostream& out, std::ostream& err) {
  out << sRun_Json(result) << std::flush;
  if (out) return true;
  err << "Kivmar_ADC: не удалось вывести результат JSON: стандартный вывод не принимает запись\n";
  return false;
}

// Scope of one batch run: the destructor undoes the globals and handlers on whichever return path
// iBatch_Run takes.
class TBatchSession {
 public:
  TBatchSession(std::ostream& err) {
    SetBeepHandler([](unsigned, unsigned) {});  // no sound device is needed, nor waited for
    auto backend = std::make_unique<TBatchBackend>(err);
    // The raw pointer is taken before ownership moves into the application, and is good only as
    // long as the application keeps the backend.
    backend_ = backend.get();
    app_ = std::make_unique<TApplication>(std::move(backend));
    app_->SetTitle("Кивмар PCI-1713x");
  }
  ~TBatchSession() {
    // The hook and the pointers it reads are cleared before the application is destroyed, so that
    // no cycle can reach a window being torn down.
    RunCycleHook = nullptr;
    g_form = nullptr;
    g_progress = nullptr;
    app_.reset();
    Form_Main = nullptr;
    SetBeepHandler({});
  }
  TBatchSession(const TBatchSession&) = delete;
  TBatchSession& operator=(const TBatchSession&) = delete;

  TBatchBackend* backend_ = nullptr;
  std::unique_ptr<TApplication> app_;
};

}  // namespace

int iBatch_Run(const CommandLine& line, std::ostream& out, std::ostream& err) {
  if (!bBatch_Texts_Valid(line, err)) return BATCH_USAGE;
  // Everything the outputs need is checked before the board is opened: a refusal after a whole
  // test would waste it.
  std::string folder;
  if (const int refused = iBatch_Checks(line, folder, err); refused != EXIT_GO_ON) return refused;
  vTermination_Requests_Catch();
  vBroken_Pipe_Ignore();
  g_stop_asked = false;
  TBatchSession session(err);
  TForm_Main* form = nullptr;
  session.app_->CreateForm(form);
  Form_Main = form;
  g_form = form;
  // A batch run changes no setting: the settings file is read, never written.
  form->SettingsIni.reset();
  session.backend_->FireTimers();  // the start-up's second stage finds the boards
  if (form->ComponentCount() == 0) return BATCH_NO_BOARD;
  if (!bBoard_Choose(*form, line.Board, err)) return BATCH_NO_BOARD;
  if (iTermination_Requested() != 0) {
    err << "Kivmar_ADC: прервано до начала прогона\n";
    return BATCH_FAILED;
  }

  TBatchProgress progress(err, bStandard_Error_Is_Terminal(), CYCLE_CAPACITY);
  g_progress = &progress;
  RunCycleHook = vBatch_Cycle;
  form->Button_Settings_Start_Stop->Click();
  RunCycleHook = nullptr;
  g_progress = nullptr;
  progress.Finish();
  if (!RunRecord.Result) return BATCH_NO_BOARD;
  if (RunRecord.Result->CyclesStored == 0 && !RunRecord.Result->DriverFailures.empty()) return BATCH_NO_BOARD;

  if (line.SelfTest && iTermination_Requested() == 0) {
    if (form->Button_Settings_SelfTest->Enabled()) {
      session.backend_->AnswerQuestionsYes = true;
      form->Button_Settings_SelfTest->Click();
      session.backend_->AnswerQuestionsYes = false;
    } else {
      err << "Kivmar_ADC: самоконтроль не выполнен: прогон не завершен\n";
    }
  }
  RunResult result = *RunRecord.Result;
  result.Serial = line.Serial;
  result.Operator = line.Operator;
  // A folder removed while the run went on is made again: the outputs and the archive and
  // spool beside the records need it.
  bRecords_Folder_Make(folder);
  bRecords_Folder_Make(sRecords_Folder());
  bool written = bOutputs_Write(result, folder, err);
  std::string archive_error;
  const ArchiveWrite archived = eArchive_Station_Write(result, archive_error);
  if (!bArchive_Outcome_Print(archived, archive_error, err)) written = false;
  if (line.Json && !bJson_Out(result, out, err)) written = false;
  err << "Итог: " << result.Verdict;
  if (result.Verdict != result.Judgement) err << " (по показаниям: " << result.Judgement << ")";
  err << "\n";
  for (const std::string& reason : result.Reasons) err << "  " << reason << "\n";
  if (!written) return BATCH_OUTPUT;
  if (result.Interrupted) return BATCH_FAILED;
  return result.Judgement == VERDICT_PASSED ? BATCH_PASSED : BATCH_FAILED;
}
