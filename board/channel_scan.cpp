/*
 * Pushes the store's range codes to the board, then scans the channels with the same block.
 * Callers such as bGains_Adjust learn of a failed scan only through LastDriverError, so each
 * driver status is stored there.
 */
#include "board/channel_scan.h"

#include "board/driver_calls.h"
#include "store/measurement_store.h"

PT_MAIConfig ChannelConfig{CHANNEL_COUNT, 0, MeasurementStore.GainCodes};

namespace {

const char* const kConfigLiteral = "Драйвер: ошибка функции DRV_MAIConfig при настройке платы №";
const char* const kVoltageLiteral =
    "Драйвер: ошибка функции DRV_MAIVoltageIn при считывании напряжения с платы №";
const char* const kBinaryLiteral =
    "Драйвер: ошибка функции DRV_MAIBinaryIn при считывании напряжения с платы №";

}  // namespace

bool bBoard_Config_Gains() {
  ChannelConfig.NumChan = CHANNEL_COUNT;
  ChannelConfig.StartChan = 0;
  // GainArray points into the store, so codes edited later reach the board only through another
  // call here.
  ChannelConfig.GainArray = MeasurementStore.GainCodes;
  LastDriverError = DriverProc<FnMAIConfig>(ORDINAL_MAI_CONFIG)(DeviceHandle, &ChannelConfig);
  if (LastDriverError != 0) {
    // Shown before the close, because the text quotes LastDriverError and closing makes a driver
    // call of its own.
    vDriver_Failure_Show(kConfigLiteral);
    bBoard_Close();
    return false;
  }
  return true;
}

void vBoard_Read_Channels(float* volts, uint16_t* codes) {
  PT_MAIVoltageIn voltage_block{ChannelConfig.NumChan, ChannelConfig.StartChan, MeasurementStore.GainCodes, 0,
                                volts};
  LastDriverError = DriverProc<FnMAIVoltageIn>(ORDINAL_MAI_VOLTAGE_IN)(DeviceHandle, &voltage_block);
  if (LastDriverError != 0) {
    vDriver_Failure_Show(kVoltageLiteral);
    // Going on to the code read could overwrite the failed status with 0 and hide it from the
    // caller.
    return;
  }
  if (!codes) return;
  PT_MAIBinaryIn code_block{ChannelConfig.NumChan, ChannelConfig.StartChan, 0, codes};
  LastDriverError = DriverProc<FnMAIBinaryIn>(ORDINAL_MAI_BINARY_IN)(DeviceHandle, &code_block);
  if (LastDriverError != 0) vDriver_Failure_Show(kBinaryLiteral);
}
