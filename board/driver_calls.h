// The calls into the device library that act on one board, the board globals they share,
// and the one message every failed call shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int DEVICE_FEATURES_SIZE = 520;

// Handle from the latest open; never reset by the system, so it may name a closed board.
extern int32_t DeviceHandle;
// Device number of the board the next open addresses.
extern int32_t BoardNumber;
// Status of the latest driver call, stored before it is tested (0 = success).
extern int32_t LastDriverError;
// Name of the last PCI-1713 entry discovery tried; quoted in every driver message.
extern std::string DeviceName;
// Filled by the features query; nothing reads it.
extern uint8_t DeviceFeatures[DEVICE_FEATURES_SIZE];
// True from a successful open until the next close call (whatever that call reports):
// a board closed after a failed configuration is not used again in the same open sequence.
extern bool DeviceOpened;

// One driver call each on the globals above; false after the failure message.
bool bBoard_Open();
// On failure the board is closed as well.
bool bBoard_Get_Features();
bool bBoard_Close();

// The tail of every driver message: " (name). " or ". ", the library's text for
// LastDriverError, then ". ".
std::string sDriver_Error_Text();

// The text of a failed per-board call: its literal, BoardNumber, for the open call the
// sentence about a missing board when the status says so, then the driver tail.
std::string sDriver_Failure_Text(const std::string& literal, bool open_call = false);
// Shows that text in the modal error box.
void vDriver_Failure_Show(const std::string& literal, bool open_call = false);
// The modal error box every message of board access uses.
void vError_Show(const std::string& text);

// The texts of the error boxes shown, oldest first (at most BOARD_MESSAGES_KEPT): what a run's
// records name as the failure that ended it. Whoever starts a run clears it.
constexpr size_t BOARD_MESSAGES_KEPT = 16;
extern std::vector<std::string> BoardMessagesShown;

// Puts the board globals back to their start values (tests).
void vBoard_Globals_Reset();
