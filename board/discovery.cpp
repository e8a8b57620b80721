#include "board/discovery.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "board/channel_scan.h"
#include "board/driver_calls.h"
#include "board/range_choice.h"
#include "platform/driver/adsapi.h"
#include "platform/forms/forms.h"
#include "store/measurement_store.h"
#include "util/main_window_controls.h"

namespace {

const char* const kEndOfProgram = " Программа завершает работу.";

// The latest opening ended because a read of its automatic range choice failed.
bool g_open_read_failed = false;

void vProgress_Set(const char* name, bool checked) {
  if (TCheckBox* box = tcGet_Control<TCheckBox>(name)) box->SetChecked(checked);
}

// Automatic range passes until no channel saturates. A pass that changes no code would be
// measured again under the same ranges, so the repetition also ends there (an input beyond
// every range saturates in each pass); it ends as well once a failed configuration has
// closed the board, and after GAINS_ADJUST_MAX_PASSES passes in any case.
void vGains_Adjust_Passes() {
  for (int pass = 0; pass < GAINS_ADJUST_MAX_PASSES; ++pass) {
    uint16_t before[CHANNEL_COUNT];
    std::memcpy(before, MeasurementStore.GainCodes, sizeof(before));
    if (!bGains_Adjust()) return;
    if (!DeviceOpened) return;
    if (std::memcmp(before, MeasurementStore.GainCodes, sizeof(before)) == 0) return;
  }
}

}  // namespace

bool bBoard_Open_Read_Failed() {
  return g_open_read_failed;
}

bool bBoards_Find() {
  static DEVLIST list[DEVICE_LIST_CAPACITY];
  std::memset(list, 0, sizeof(list));
  int16_t returned = 0;
  LastDriverError =
      DriverProc<FnDeviceGetList>(ORDINAL_DEVICE_GET_LIST)(list, DEVICE_LIST_CAPACITY, &returned);
  if (LastDriverError != 0) {
    vError_Show("Драйвер: ошибка функции DRV_DeviceGetList при поиске записей Advantech. " +
                sDriver_Error_Text() + kEndOfProgram);
    return false;
  }
  int16_t count = 0;
  LastDriverError = DriverProc<FnDeviceGetNumOfList>(ORDINAL_DEVICE_GET_NUM_OF_LIST)(&count);
  if (LastDriverError != 0) {
    vError_Show("Драйвер: ошибка функции DRV_DeviceGetNumOfList при поиске устройств Advantech. " +
                sDriver_Error_Text() + kEndOfProgram);
    return false;
  }

  uint16_t opened = 0;
  uint16_t good = 0;
  const int entries = std::clamp<int>(count, 0, DEVICE_LIST_CAPACITY);
  for (int i = 0; i < entries; ++i) {
    const DEVLIST& entry = list[i];
    const std::string name(entry.szDeviceName, strnlen(entry.szDeviceName, sizeof(entry.szDeviceName)));
    if (name.find("1713") == std::string::npos) continue;
    BoardNumber = static_cast<int32_t>(entry.dwDeviceNum);
    DeviceName = name;
    if (!bBoard_Open()) continue;
    if (bBoard_Close()) {
      if (TComboBox* numbers = tcGet_Control<TComboBox>("ComboBox_Settings_Board_Number")) {
        numbers->Items().Add(std::to_string(entry.dwDeviceNum));
      }
      ++good;
    }
    ++opened;
  }

  if (opened == 0) {
    vError_Show(
        "Не обнаружено ни одной установленной платы PCI-1713x в Advantech Device Manager. Программа "
        "завершает работу.");
    return false;
  }
  if (good == 0) {
    vError_Show(
        "Не обнаружено ни одной исправной платы PCI-1713x из обнаруженных в Advantech Device Manager. "
        "Программа завершает работу.");
    return false;
  }
  if (TComboBox* numbers = tcGet_Control<TComboBox>("ComboBox_Settings_Board_Number"))
    numbers->SetItemIndex(0);
  return true;
}

void vBoard_Open_Close(bool open) {
  if (!open) {
    // Only a board this run opened and has not closed yet: the handle of a board whose open
    // failed, or that a failed configuration already closed, names no board of this run.
    if (DeviceOpened) bBoard_Close();
    return;
  }
  g_open_read_failed = false;
  vProgress_Set("CheckBox_Progress_Gains_Accuracy", false);
  vProgress_Set("CheckBox_Progress_Read", false);
  // A list with no selection names no board: the open then fails with its own message.
  if (TComboBox* numbers = tcGet_Control<TComboBox>("ComboBox_Settings_Board_Number")) {
    BoardNumber = StrToIntDef(numbers->Text(), -1);
  }
  if (!bBoard_Open()) return;
  if (!bBoard_Get_Features()) return;
  if (!bBoard_Config_Gains()) return;
  TCheckBox* calculate = tcGet_Control<TCheckBox>("CheckBox_Settings_Gains_Calculate");
  if (calculate && calculate->Checked()) {
    vGains_Adjust_Passes();
    if (bGains_Read_Failed()) {
      g_open_read_failed = true;
      return;
    }
    vProgress_Set("CheckBox_Progress_Gains_Accuracy", true);
  }
}
