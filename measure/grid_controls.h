// The controls a grid refresh uses, found by name once and kept while the main window's
// component list stays as it was.
#pragma once

#include "store/measurement_store.h"

class TCheckBox;
class TEdit;
class TLabel;

// The value columns of the grid, in the order a refresh writes them.
enum GridColumn {
  GRID_INPUTS,
  GRID_ADC,
  GRID_DELTAS,
  GRID_INPUT_AVERAGES,
  GRID_DELTA_AVERAGES,
  GRID_MULTIPLIER_AVERAGES,
  GRID_OFFSET_ACCOUNTS,
  GRID_COLUMN_COUNT
};

// The name prefix of a column's labels, "Label_Inputs_Channel" and so on.
const char* sGrid_Column_Prefix(GridColumn column);

// What a lookup by name gives for each control: none for a control of another kind.
struct GridControls {
  struct Channel {
    TCheckBox* shown = nullptr;   // CheckBox_Check_ChannelN
    TCheckBox* judged = nullptr;  // CheckBox_Stop_ChannelN
    TLabel* labels[GRID_COLUMN_COUNT] = {};
  };
  Channel channels[CHANNEL_COUNT];
  TCheckBox* settings_stop = nullptr;  // CheckBox_Settings_Stop
  TEdit* tolerance_inputs = nullptr;   // Edit_Settings_Tolerance_Inputs
  TLabel* read_counter = nullptr;      // Label_Settings_ReadCounter
};

// The main window's controls as they are now; none while any of the names is missing, so that
// the lookups by name, with their messages, answer instead.
const GridControls* Grid_Controls();
