/*
 * Resolves the grid's controls by name into one shared table and returns a pointer to it. Each
 * request compares the main form and the registry change count with those of the last build, and
 * rebuilds on a difference. A rebuild overwrites the table in place, so earlier pointers see the
 * new contents.
 */
#include "measure/grid_controls.h"

#include <cstdint>
#include <string>

#include "platform/forms/forms.h"
#include "util/main_window_controls.h"

namespace {

// Indexed by GridColumn, so the order must follow the enum; GRID_ADC with channel 0 gives
// "Label_ADC_Channel0".
const char* const COLUMN_PREFIXES[GRID_COLUMN_COUNT] = {
    "Label_Inputs_Channel",         "Label_ADC_Channel",
    "Label_Deltas_Channel",         "Label_Input_Averages_Channel",
    "Label_Delta_Averages_Channel", "Label_Multiplier_Averages_Channel",
    "Label_Offset_Accounts_Channel"};

class GridControlsCache {
 public:
  const GridControls* Get() {
    if (Form_Main != form_ || TComponent::RegistryChangeCount() != registry_change_count_) Build();
    return complete_ ? &controls_ : nullptr;
  }

 private:
  template <class T>
  T* Find(const std::string& name) {
    TComponent* component = tcFind_Component_By_Name(name);
    // Only a missing name withholds the table; a control of another type just leaves a null entry.
    if (!component) complete_ = false;
    return dynamic_cast<T*>(component);
  }

  void Build() {
    controls_ = GridControls();
    complete_ = Form_Main != nullptr;
    form_ = Form_Main;
    // Recorded even when the build fails, so an incomplete table is not searched again until
    // something changes.
    registry_change_count_ = TComponent::RegistryChangeCount();
    if (!complete_) return;
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      const std::string n = std::to_string(ch);
      GridControls::Channel& channel = controls_.channels[ch];
      channel.shown = Find<TCheckBox>("CheckBox_Check_Channel" + n);
      channel.judged = Find<TCheckBox>("CheckBox_Stop_Channel" + n);
      for (int c = 0; c < GRID_COLUMN_COUNT; ++c) channel.labels[c] = Find<TLabel>(COLUMN_PREFIXES[c] + n);
    }
    controls_.settings_stop = Find<TCheckBox>("CheckBox_Settings_Stop");
    controls_.tolerance_inputs = Find<TEdit>("Edit_Settings_Tolerance_Inputs");
    controls_.read_counter = Find<TLabel>("Label_Settings_ReadCounter");
  }

  GridControls controls_;
  bool complete_ = false;
  TForm* form_ = nullptr;
  uint64_t registry_change_count_ = 0;
};

GridControlsCache Cache;

}  // namespace

const char* sGrid_Column_Prefix(GridColumn column) {
  return COLUMN_PREFIXES[column];
}

const GridControls* Grid_Controls() {
  return Cache.Get();
}
