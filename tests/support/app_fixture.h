// A fresh world for every test that drives the real main window on the headless backend:
// zeroed store, a new application, recorded beeps, a virtual clock, a simulated board,
// Settings.ini in a temporary folder, and the window itself.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/form_main.h"
#include "board/driver_calls.h"
#include "measure/evaluation.h"
#include "platform/driver/simulated/simulated_board.h"
#include "platform/forms/forms.h"
#include "platform/forms/headless_backend.h"
#include "platform/os/beep.h"
#include "platform/os/display_modes.h"
#include "platform/os/performance_counter.h"
#include "platform/os/processes.h"
#include "platform/records_view/headless/headless_record_views.h"
#include "store/measurement_store.h"
#include "support/fake_display_modes.h"
#include "support/simulated_board_install.h"
#include "util/main_window_controls.h"

#if __has_include("app/settings_file.h")
#include "app/settings_file.h"
#define KIVMAR_FIXTURE_HAS_SETTINGS_FOLDER 1
#endif

// Stands in for /proc: no process is ever raised for real.
class FakeProcessServices : public ProcessServices {
 public:
  std::vector<ProcessEntry> Processes;
  std::vector<int32_t> RaisedPids;
  int ThreadRaises = 0;
  std::vector<ProcessEntry> Snapshot() override { return Processes; }
  bool SetRealtimePriorityClass(int32_t pid) override {
    RaisedPids.push_back(pid);
    return true;
  }
  bool SetCurrentThreadTimeCritical() override {
    ++ThreadRaises;
    return true;
  }
};

// One beep as the speaker was asked for it.
struct BeepCall {
  unsigned Hz;
  unsigned Ms;
  bool operator==(const BeepCall&) const = default;
};

class AppFixture : public ::testing::Test {
 protected:
  // A derived fixture clears this in its constructor to prepare files or the screen first,
  // then calls CreateMainForm() itself.
  bool CreateFormInSetUp = true;

  void SetUp() override {
    SetDecimalSeparator('.');
    SetBeepHandler([this](unsigned hz, unsigned ms) { Beeps.push_back({hz, ms}); });
    SetPerformanceClock(&Clock);
    SetProcessServices(&Processes);
    SetDisplayModes(&Displays);
    // Plots and journals are kept as data, report pages too and written as their text, as a
    // view would draw them.
    auto views = std::make_unique<HeadlessRecordViews>();
    Views = views.get();
    InstallRecordViews(std::move(views));
    InstallScenario(DefaultSimScenario());
    Folder = MakeTempFolder();
#ifdef KIVMAR_FIXTURE_HAS_SETTINGS_FOLDER
    vSettings_Set_Folder(Folder.string());
#endif
    NewProgramState();
    if (CreateFormInSetUp) CreateMainForm();
  }

  void TearDown() override {
    delete Application;  // destroys the window and every component it still owns
    Application = nullptr;
    Form_Main = nullptr;
    Form = nullptr;
    SetBeepHandler({});
    SetPerformanceClock(nullptr);
    SetProcessServices(nullptr);
    SetDisplayModes(nullptr);
    InstallRecordViews(nullptr);
    Views = nullptr;
#ifdef KIVMAR_FIXTURE_HAS_SETTINGS_FOLDER
    vSettings_Set_Folder("");
#endif
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
  }

  // Creates the window the way the program entry does; FormCreate runs before this returns.
  void CreateMainForm() {
    Application->CreateForm(Form);
    Form_Main = Form;
  }

  // The program ends without its close path and starts again on the same Settings.ini and
  // the same simulated board; the new window is created.
  void RestartProgram() {
    delete Application;
    Form = nullptr;
    Form_Main = nullptr;
    NewProgramState();
    CreateMainForm();
  }

  // The deferred start-up stage: the post-open timer's single tick, as the loop delivers it.
  void RunStage2() {
    Backend->FireTimers();
  }

  // Replaces the simulated board; stage 2 finds the boards, so call this before RunStage2.
  SimulatedBoard& InstallScenario(const SimScenario& scenario) {
    Board = InstallSimulatedBoard(scenario);
    return *Board;
  }

  std::filesystem::path SettingsPath() const {
    return Folder / "Settings.ini";
  }

  template <class T>
  T* Find(const std::string& name) const {
    if (!Form) return nullptr;
    for (int i = 0; i < Form->ComponentCount(); ++i)
      if (Form->Components(i)->Name() == name) return dynamic_cast<T*>(Form->Components(i));
    return nullptr;
  }

  // The same, failing the test at once when the control is missing.
  template <class T>
  T& Get(const std::string& name) const {
    T* c = Find<T>(name);
    if (!c) throw std::runtime_error("no control " + name);
    return *c;
  }

  THeadlessBackend* Backend = nullptr;
  HeadlessRecordViews* Views = nullptr;  // the record views installed for the test
  SimulatedBoard* Board = nullptr;
  TForm_Main* Form = nullptr;
  std::vector<BeepCall> Beeps;
  VirtualClock Clock{1000000000, 1000};  // every query moves on by 1 us
  FakeProcessServices Processes;
  FakeDisplayModes Displays;
  std::filesystem::path Folder;

 private:
  // What a new process starts with: a zeroed store, no board open, a new application object.
  void NewProgramState() {
    std::memset(&MeasurementStore, 0, sizeof MeasurementStore);
    vEvaluation_Cache_Reset();  // the sums carried between evaluations belong to the old store
    vBoard_Globals_Reset();
    auto backend = std::make_unique<THeadlessBackend>();
    Backend = backend.get();
    Application = new TApplication(std::move(backend));  // routes MessageBoxA to the backend
    Application->SetTitle("Кивмар PCI-1713x");
  }

  static std::filesystem::path MakeTempFolder() {
    std::random_device rd;
    for (;;) {
      auto p = std::filesystem::temp_directory_path() / ("kivmar_test_" + std::to_string(rd()));
      if (std::filesystem::create_directory(p)) return p;
    }
  }
};
