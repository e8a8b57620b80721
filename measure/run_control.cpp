#include "measure/run_control.h"

#include <algorithm>
#include <string>

#include "board/discovery.h"
#include "measure/evaluation.h"
#include "measure/read_cycle.h"
#include "platform/forms/forms.h"
#include "platform/os/beep.h"
#include "platform/os/message_box_a.h"
#include "store/measurement_store.h"
#include "store/run_loop.h"
#include "store/run_span.h"
#include "util/main_window_controls.h"
#include "util/numeric_text.h"

namespace {

// The run being ended was ended by a failed read: the rate it achieved tells nothing.
bool g_read_failed = false;

// Both flags of RunLoop hold for the run loop only: once it has returned, nothing is left to stop.
// A run started from inside another run's message processing gives the flags back to the
// outer loop when it ends.
class TRun_Loop_Scope {
 public:
  TRun_Loop_Scope() : going_(RunLoop.OnStack), stopped_(RunLoop.Stopped) {
    RunLoop.OnStack = true;
    RunLoop.Stopped = false;
  }
  ~TRun_Loop_Scope() {
    RunLoop.OnStack = going_;
    RunLoop.Stopped = stopped_;
  }
  TRun_Loop_Scope(const TRun_Loop_Scope&) = delete;
  TRun_Loop_Scope& operator=(const TRun_Loop_Scope&) = delete;

 private:
  bool going_;
  bool stopped_;
};

const char* const kStartCaption = "ПУСК";
const char* const kStopCaption = "СТОП";
const char* const kRateLoweredText =
    "Из-за потерь времени на элементах интерфейса и/или функциях съема данных, частота съема данных была "
    "снижена до реальной ~";

template <class T>
void vEnabled_Set(const char* name, bool enabled) {
  if (T* control = tcGet_Control<T>(name)) control->SetEnabled(enabled);
}

void vCaption_Set(const char* name, const char* caption) {
  if (TButton* button = tcGet_Control<TButton>(name)) button->SetCaption(caption);
}

void vProgress_Set(const char* name, bool checked) {
  if (TCheckBox* box = tcGet_Control<TCheckBox>(name)) box->SetChecked(checked);
}

void vTolerance_Load(const char* name, float& tolerance) {
  if (TEdit* edit = tcGet_Control<TEdit>(name))
    tolerance = static_cast<float>(dString_To_Float(edit->Text()));
}

// The longest tone the sound box may ask for: a longer one would hold the window for minutes.
constexpr long double SOUND_PERIOD_MAX_MS = 5000;

// With "Звук при выходе разброса за допуск" ticked, a run in which a judged value left its
// tolerance ends with one tone of the box's pitch and length, after the stop beep; this also
// reaches the operator when stopping is off or the run ran in the background.
void vTolerance_Sound() {
  TCheckBox* sound = tcGet_Control<TCheckBox>("CheckBox_Settings_Sound");
  if (!sound || !sound->Checked() || !bEvaluation_Tolerance_Exceeded()) return;
  TEdit* period = tcGet_Control<TEdit>("Edit_Settings_Sound_Period");
  TEdit* gamma = tcGet_Control<TEdit>("Edit_Settings_Sound_Gamma");
  if (!period || !gamma) return;
  const long double ms = std::clamp<long double>(dString_To_Float(period->Text()), 0, SOUND_PERIOD_MAX_MS);
  const long double hz = std::clamp<long double>(dString_To_Float(gamma->Text()), 0, 1000000);
  Beep(static_cast<unsigned>(hz), static_cast<unsigned>(ms));
}

// The window's controls are gone: it was closed during a run that a nested "Очистить все"
// left without RunActive, so its close query did not stop the run.
bool bWindow_Released(TForm* form) {
  return !form || form->ComponentCount() == 0;
}

// Ends a run whose window is gone: the board is closed and the run flags cleared, without
// touching a control.
void vRun_Abandon() {
  MeasurementStore.StopRequested = true;
  RunLoop.Stopped = true;
  vBoard_Open_Close(false);
  MeasurementStore.RunActive = false;
}

}  // namespace

void (*RunCycleHook)() = nullptr;

bool bTest_Stopped() {
  return RunLoop.Stopped;
}

void vTest_Start(TForm* form) {
  MeasurementStoreData& store = MeasurementStore;
  vCaption_Set("Button_Settings_Start_Stop", kStopCaption);
  if (TEdit* frequency = tcGet_Control<TEdit>("Edit_Settings_Board_Frequency")) {
    frequency->SetTag(StrToInt(frequency->Text()));
    store.SampleRateHz = StrToInt(frequency->Text());
  }
  vEnabled_Set<TCheckBox>("CheckBox_Settings_Gains_Calculate", false);
  vEnabled_Set<TEdit>("Edit_Settings_Board_Frequency", false);
  vProgress_Set("CheckBox_Progress_Read", false);
  vProgress_Set("CheckBox_Progress_Gains_Accuracy", false);
  vTest_Prepare(true);
  store.RunActive = true;
  TRun_Loop_Scope run_loop;
  vBoard_Open_Close(true);
  if (bBoard_Open_Read_Failed()) {
    // The range choice's read failed and showed its message: the run ends before its first
    // cycle, as a failed read of a cycle ends it. A close during that message may have ended it.
    if (RunLoop.Stopped) return;
    if (bWindow_Released(form)) {
      vRun_Abandon();
    } else {
      vTest_Stop(form);
    }
    return;
  }

  bool released = false;
  // Ticked before every cycle: looked up once, not by name 32000 times.
  TKept_Control<TCheckBox> progress_read("CheckBox_Progress_Read");
  store.ReadIndex = 0;
  LastRunSpan = RunSpanData{llTime_Now_Microseconds(), 0, true, -1, 0};
  while (store.ReadIndex < CYCLE_CAPACITY) {
    if (store.StopRequested || RunLoop.Stopped) {
      --store.ReadIndex;
      break;
    }
    if (bWindow_Released(form)) {
      --store.ReadIndex;
      released = true;
      break;
    }
    if (TCheckBox* reading = progress_read.Get()) reading->SetChecked(true);
    vRead_Cycle();
    ++store.ReadIndex;
  }
  LastRunSpan.EndMicroseconds = llTime_Now_Microseconds();
  LastRunSpan.Going = false;
  if (store.ReadIndex == CYCLE_CAPACITY) store.ReadIndex = CYCLE_CAPACITY - 1;
  if (store.StopRequested || RunLoop.Stopped) return;
  if (released || bWindow_Released(form)) {
    vRun_Abandon();
    return;
  }
  vTest_Stop(form);
}

void vTest_Stop(TForm* form) {
  MeasurementStoreData& store = MeasurementStore;
  store.StopRequested = true;
  if (RunLoop.OnStack) RunLoop.Stopped = true;
  vBoard_Open_Close(false);
  vEnabled_Set<TButton>("Button_Settings_SelfTest", store.ReadIndex == CYCLE_CAPACITY - 1);
  vTest_Prepare(false);
  store.RunActive = false;
  vData_To_Interface(form);
  Beep(2000, 500);
  vTolerance_Sound();
  if (TEdit* frequency = tcGet_Control<TEdit>("Edit_Settings_Board_Frequency")) {
    if (dString_To_Float(frequency->Text()) != static_cast<long double>(frequency->Tag())) {
      if (!g_read_failed) {
        const std::string text = kRateLoweredText + frequency->Text() + "Гц.";
        MessageBoxA(nullptr, text.c_str(), "Уведомление", MB_OK | MB_ICONWARNING);
      }
      frequency->SetText(IntToStr(frequency->Tag()));
    }
  }
  vEnabled_Set<TCheckBox>("CheckBox_Settings_Gains_Calculate", true);
  vEnabled_Set<TEdit>("Edit_Settings_Board_Frequency", true);
  vCaption_Set("Button_Settings_Start_Stop", kStartCaption);
}

void vTest_Stop_After_Read_Failure(TForm* form) {
  g_read_failed = true;
  vTest_Stop(form);
  g_read_failed = false;
}

void vTest_Prepare(bool full) {
  MeasurementStoreData& store = MeasurementStore;
  if (full) {
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      store.LastVoltages[ch] = 0.0f;
      store.MultiplierAverages[ch] = 0.0f;
      if (TEdit* account = tcGet_Control<TEdit>("Edit_Accounts_Channel" + std::to_string(ch))) {
        store.AccountVoltages[ch] = static_cast<float>(dString_To_Float(account->Text()));
      }
      std::fill(std::begin(store.InputSeries[ch]), std::end(store.InputSeries[ch]), 0.0f);
      std::fill(std::begin(store.CodeSeries[ch]), std::end(store.CodeSeries[ch]), 0.0f);
      std::fill(std::begin(store.OffsetSeries[ch]), std::end(store.OffsetSeries[ch]), 0.0f);
    }
    vEvaluation_Cache_Reset();
    vEvaluation_Tolerance_Reset();
    if (Form_Main) {
      for (int i = 0; i < Form_Main->ComponentCount(); ++i) {
        if (TLabel* label = dynamic_cast<TLabel*>(Form_Main->Components(i))) label->SetColor(clBtnFace);
      }
    }
    store.StopRequested = false;
    store.ReadIndex = 0;
  }
  vTolerance_Load("Edit_Settings_Tolerance_Offset_Accounts", store.ToleranceOffsetAccounts);
  vTolerance_Load("Edit_Settings_Tolerance_Delta_Averages", store.ToleranceDeltaAverages);
  vTolerance_Load("Edit_Settings_Tolerance_Deltas", store.ToleranceDeltas);
  vTolerance_Load("Edit_Settings_Tolerance_Inputs", store.ToleranceInputs);
  store.RunActive = false;
}
