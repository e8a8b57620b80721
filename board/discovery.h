// Finding the PCI-1713 boards the driver knows, and opening the chosen one for a run.
#pragma once

constexpr int DEVICE_LIST_CAPACITY = 255;
// Bound on the automatic range passes of one opening.
constexpr int GAINS_ADJUST_MAX_PASSES = 10;

// Tries every PCI-1713 entry of the device list (open, then close) and offers the good ones
// in ComboBox_Settings_Board_Number, first selected. False after a message that ends the program.
bool bBoards_Find();

// true: opens, checks and configures the board the board-number list shows, then chooses the
// ranges automatically when asked for; false: closes it. Failures only show their messages.
void vBoard_Open_Close(bool open);
// True when the latest opening ended because a read of its automatic range choice failed (its
// one message shown, the board left open, the progress box left clear): the run that opened
// the board ends there, as a failed read ends a run.
bool bBoard_Open_Read_Failed();
