// The program entry: the application object with the real window, the main form, the loop.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/archive_station.h"
#include "app/batch/batch_checks.h"
#include "app/batch/batch_run.h"
#include "app/batch/journal_print.h"
#include "app/command_line.h"
#include "app/exit_status.h"
#include "app/form_main.h"
#include "app/settings_file.h"
#include "platform/forms/forms.h"
#include "platform/forms_qt/qt_view.h"
#include "platform/records_view/qt_record_views.h"
#include "records/record_views.h"
#include "util/main_window_controls.h"

int main(int argc, char** argv) {
  // Help and version print without a display; a refused option ends before any window.
  const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (const int status = iCommand_Line_Apply(line, std::cout, std::cerr); status != EXIT_GO_ON) return status;
  InitDecimalSeparatorFromLocale();
  vArchive_Set_Option(line.ArchiveUrl);
  if (line.Journal) return iJournal_Print(line, std::cout, std::cerr);
  if (line.Batch) {
    // No window and no display: report pages are drawn by Qt on its offscreen platform.
    bQt_Printing_Start(argc, argv);
    InstallRecordViews(CreateQtRecordViews());
    return iBatch_Run(line, std::cout, std::cerr);
  }
  // The window's own file (the simulated fixture's example, say) is read, never written.
  if (!line.SettingsFile.empty()) {
    if (!bSettings_Checked(line.SettingsFile, std::cerr)) return EXIT_USAGE;  // as a refused option
    vSettings_Set_Read_Only_File(line.SettingsFile);
  }
  std::unique_ptr<TFormsBackend> backend = CreateQtBackend(argc, argv);
  if (!backend) {
    const std::string problem = QtDisplayProblem();
    std::cerr << "Kivmar_ADC: " << (problem.empty() ? "no display available" : problem) << '\n';
    return EXIT_NO_DISPLAY;
  }
  TApplication app(std::move(backend));
  // The record windows (plots, the journal) are closed before the window's Qt goes.
  struct RecordWindows {
    RecordWindows() { InstallRecordViews(CreateQtRecordViews()); }
    ~RecordWindows() { InstallRecordViews(nullptr); }
  } record_windows;
  try {
    app.SetTitle("Кивмар PCI-1713x");
    TForm_Main* form = nullptr;
    app.CreateForm(form);
    Form_Main = form;
    app.Run();
  } catch (const Exception& e) {
    app.ShowException(e);
  } catch (...) {
    // Anything that is not the platform's exception is shown with an empty message.
    app.ShowException(Exception(""));
  }
  return app.ExitCode();
}
