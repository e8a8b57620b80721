// The per-channel ranges sent to the open board, and the scan of all channels.
#pragma once

#include <cstdint>

#include "platform/driver/adsapi.h"

// The block of the latest configuration: 32 channels from channel 0, ranges in GainCodes.
// The reads take their channel count and start channel from it.
extern PT_MAIConfig ChannelConfig;

// Sends GainCodes to the open board. On failure: the message, the board closed, false.
bool bBoard_Config_Gains();

// Reads the volts of every channel into volts[32] and, when codes is given, the raw codes
// into codes[32]. A failed read shows its message; a failed voltage read skips the codes.
void vBoard_Read_Channels(float* volts, uint16_t* codes);
