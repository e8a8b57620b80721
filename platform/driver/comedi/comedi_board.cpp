/*
 * Serves the device operations from Linux comedi devices, calling the library through a table of
 * functions. A device is opened into a slot, and its handle leads back to that slot. MAIConfig
 * then picks a range for each channel, and MAIVoltageIn or MAIBinaryIn runs one scan over channels
 * set that way; reading before configuring is refused. Failures that go through Fail leave a text
 * under their status for GetErrorMessage to return. The device list is probed once and kept for
 * the life of the object.
 */
#include "platform/driver/comedi/comedi_board.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/driver/comedi/comedi_errors.h"
#include "platform/driver/driver_status.h"

namespace {

// The start is checked first, so the subtraction leaves at least 1. With 32 channels, start 30 and
// count 2 pass (32 - 30 = 2), while count 3 is refused.
int32_t CheckChannels(uint16_t count, uint16_t start) {
  if (count == 0 || start >= COMEDI_CHANNEL_COUNT || count > COMEDI_CHANNEL_COUNT - start) {
    return DRIVER_CHANNEL_OUT_OF_RANGE;
  }
  return 0;
}

// The device file is simply not there: not a fault of a board.
bool IsAbsent(int error_number) {
  return error_number == ENOENT || error_number == ENODEV || error_number == ENXIO;
}

// Fixed texts of this board's own statuses, for a status asked about before any failure gave it
// a text of its own.
const char* OwnStatusText(int32_t status) {
  switch (status) {
    case COMEDI_NO_ANALOG_INPUT:
      return "Device has no analog-input subdevice";
    case COMEDI_TOO_FEW_CHANNELS:
      return "Analog input has fewer than 32 channels";
    case COMEDI_NOT_12_BIT:
      return "Analog input is not 12-bit (codes 0 to 4095)";
    case COMEDI_NOT_CONFIGURED:
      return "Channels read before their input ranges were set";
    case DRIVER_INVALID_HANDLE:
    case DRIVER_INVALID_ARGUMENT:
    case DRIVER_CHANNEL_OUT_OF_RANGE:
    case DRIVER_NO_SUCH_DEVICE:
    case DRIVER_INVALID_RANGE:
    case 0:
      return DriverStatusText(status);
    default:
      // No fixed text: GetErrorMessage then treats the status as one made from an error number.
      return nullptr;
  }
}

}  // namespace

ComediBoard::ComediBoard(const ComediCalls& calls) : calls_(calls) {
  // Codes 0 and 4095 must give the range's ends: a NaN in the store would defeat the range choice.
  calls_.comedi_set_global_oor_behavior(COMEDI_OOR_NUMBER);
}

// Closes whatever callers left open; their handles end with the board.
ComediBoard::~ComediBoard() {
  for (Slot& slot : slots_) {
    if (slot.Device != nullptr) calls_.comedi_close(slot.Device);
  }
}

int32_t ComediBoard::CallFailed(int number) {
  int error_number = calls_.comedi_errno();
  // A failed call that left no error number is reported as EIO, so the failure is not looked up
  // under 0.
  if (error_number == 0) error_number = EIO;
  const int32_t status = ComediStatusOfError(error_number);
  // The text names what failed on which device file, and the error number itself: ENOENT and
  // ENODEV share one status but not one cause.
  return Fail(status, ComediErrorText(error_number, ComediDevicePath(number)));
}

// Keeps one text per status, the latest replacing the earlier, and returns the status so that
// callers can fail in one line.
int32_t ComediBoard::Fail(int32_t status, std::string text) {
  texts_[status] = std::move(text);
  return status;
}

ComediBoard::Slot* ComediBoard::OpenSlot(int32_t handle) {
  // The subtraction is done in 64 bits, so an arbitrary handle value cannot overflow before the
  // range check.
  const int64_t number = static_cast<int64_t>(handle) - FIRST_HANDLE;
  if (number < 0 || number >= COMEDI_DEVICE_COUNT) return nullptr;
  Slot& slot = slots_[static_cast<size_t>(number)];
  return slot.Device != nullptr ? &slot : nullptr;
}

// Runs once per object and then repeats its stored status, so a device that appears later is not
// listed, though DeviceOpen can still open it.
int32_t ComediBoard::Probe() {
  if (probed_) return probe_status_;
  probed_ = true;
  int refused = 0;
  int refused_number = -1;
  for (int n = 0; n < COMEDI_DEVICE_COUNT; ++n) {
    // A device already open through DeviceOpen is asked through its existing connection, which
    // must stay open afterwards; only a device opened here is closed again.
    comedi_t* device = slots_[n].Device;
    const bool already_open = device != nullptr;
    if (!already_open) {
      device = calls_.comedi_open(ComediDevicePath(n).c_str());
      if (device == nullptr) {
        const int error_number = calls_.comedi_errno();
        // Only the first refusal is kept. If device 0 is refused with EACCES and device 1 opens,
        // the list succeeds with device 1 alone; if nothing opens, EACCES is reported with the
        // path of device 0.
        if (!IsAbsent(error_number) && refused == 0) {
          refused = error_number;
          refused_number = n;
        }
        continue;
      }
    }
    // The name is built while the device is still open, as the library's board name belongs to the
    // open device.
    devices_.emplace_back(static_cast<uint32_t>(n),
                          ComediDeviceName(calls_.comedi_get_board_name(device), n));
    if (!already_open) calls_.comedi_close(device);
  }
  // A device file that is there but refused (no access to the device group, say) must not read
  // as "no board": when nothing opened, the list fails with the refusal.
  if (devices_.empty() && refused != 0) {
    probe_status_ =
        Fail(ComediStatusOfError(refused), ComediErrorText(refused, ComediDevicePath(refused_number)));
  }
  return probe_status_;
}

// The count returned is of records written, not of devices found: with three devices and room for
// two it is 2. A null list is accepted when max_entries is 0.
int32_t ComediBoard::DeviceGetList(DEVLIST* list, int16_t max_entries, int16_t* returned) {
  if (returned == nullptr || max_entries < 0 || (list == nullptr && max_entries > 0)) {
    return DRIVER_INVALID_ARGUMENT;
  }
  if (int32_t status = Probe(); status != 0) return status;
  const size_t n = std::min(devices_.size(), static_cast<size_t>(max_entries));
  for (size_t i = 0; i < n; ++i) {
    DEVLIST& record = list[i];
    std::memset(&record, 0, sizeof record);
    record.dwDeviceNum = devices_[i].first;
    const std::string& name = devices_[i].second;
    // At most 49 bytes are copied into the 50-byte field, so the zeroed last byte always ends the
    // name.
    std::memcpy(record.szDeviceName, name.data(), std::min(name.size(), sizeof record.szDeviceName - 1));
  }
  *returned = static_cast<int16_t>(n);
  return 0;
}

int32_t ComediBoard::DeviceGetNumOfList(int16_t* count) {
  if (count == nullptr) return DRIVER_INVALID_ARGUMENT;
  if (int32_t status = Probe(); status != 0) return status;
  *count = static_cast<int16_t>(devices_.size());
  return 0;
}

int32_t ComediBoard::DeviceOpen(uint32_t device_number, int32_t* handle) {
  if (handle == nullptr) return DRIVER_INVALID_ARGUMENT;
  if (device_number >= COMEDI_DEVICE_COUNT) return DRIVER_NO_SUCH_DEVICE;
  const int n = static_cast<int>(device_number);
  Slot& slot = slots_[n];
  // Opening a device that is already open gives the same handle and keeps its configuration. Opens
  // are not counted, so a single DeviceClose ends it for all holders of that handle.
  if (slot.Device == nullptr) {
    comedi_t* device = calls_.comedi_open(ComediDevicePath(n).c_str());
    if (device == nullptr) return CallFailed(n);
    slot = Slot{};
    slot.Device = device;
    slot.Number = n;
  }
  *handle = HandleOf(n);
  return 0;
}

// Finds the first analog input and checks that it can serve the operations. A Subdevice of 0 or
// more marks the check as passed, so it is stored only at the end, and a failed check is made
// again on the next call.
int32_t ComediBoard::CheckAnalogInput(Slot& slot) {
  if (slot.Subdevice >= 0) return 0;
  const int subdevice = calls_.comedi_find_subdevice_by_type(slot.Device, COMEDI_SUBD_AI, 0);
  if (subdevice < 0) return Fail(COMEDI_NO_ANALOG_INPUT, OwnStatusText(COMEDI_NO_ANALOG_INPUT));
  const unsigned sub = static_cast<unsigned>(subdevice);
  const int channels = calls_.comedi_get_n_channels(slot.Device, sub);
  if (channels < 0) return CallFailed(slot.Number);
  if (channels < COMEDI_CHANNEL_COUNT) {
    return Fail(COMEDI_TOO_FEW_CHANNELS, "Analog input has " + std::to_string(channels) + " channels, " +
                                             std::to_string(COMEDI_CHANNEL_COUNT) + " needed");
  }
  // Resolution may differ per channel; every channel read must be 12-bit.
  for (int ch = 0; ch < COMEDI_CHANNEL_COUNT; ++ch) {
    const lsampl_t maxdata = calls_.comedi_get_maxdata(slot.Device, sub, static_cast<unsigned>(ch));
    // The library reports failure here as 0, which is no valid highest code, so it is told apart
    // from a wrong resolution.
    if (maxdata == 0) return CallFailed(slot.Number);
    if (maxdata != COMEDI_MAXDATA_12_BIT) {
      return Fail(COMEDI_NOT_12_BIT,
                  "Analog input codes reach " + std::to_string(maxdata) + ", 12-bit (4095) needed");
    }
  }
  slot.Subdevice = subdevice;
  slot.Maxdata = COMEDI_MAXDATA_12_BIT;
  return 0;
}

int32_t ComediBoard::DeviceGetFeatures(int32_t handle, PT_DeviceGetFeatures* block) {
  Slot* slot = OpenSlot(handle);
  if (slot == nullptr) return DRIVER_INVALID_HANDLE;
  if (block == nullptr || block->buffer == nullptr) return DRIVER_INVALID_ARGUMENT;
  if (int32_t status = CheckAnalogInput(*slot); status != 0) return status;
  // The caller learns only that the analog input passed its checks; the features themselves are
  // handed back as zeros, over exactly the size it gave.
  std::memset(block->buffer, 0, block->size);
  return 0;
}

// Fetches a channel's ranges once per opening. CheckAnalogInput must have passed first, since
// Subdevice is used as it stands. The list is built aside and stored only when complete, so a
// failure halfway leaves the channel to be read again.
int32_t ComediBoard::ReadRanges(Slot& slot, int channel) {
  if (slot.RangesRead[channel]) return 0;
  const unsigned sub = static_cast<unsigned>(slot.Subdevice);
  const unsigned ch = static_cast<unsigned>(channel);
  const int count = calls_.comedi_get_n_ranges(slot.Device, sub, ch);
  if (count < 0) return CallFailed(slot.Number);
  std::vector<comedi_range> ranges;
  for (int r = 0; r < count; ++r) {
    const comedi_range* range = calls_.comedi_get_range(slot.Device, sub, ch, static_cast<unsigned>(r));
    if (range == nullptr) return CallFailed(slot.Number);
    ranges.push_back(*range);
  }
  slot.Ranges[channel] = std::move(ranges);
  slot.RangesRead[channel] = true;
  return 0;
}

int32_t ComediBoard::MAIConfig(int32_t handle, PT_MAIConfig* block) {
  Slot* slot = OpenSlot(handle);
  if (slot == nullptr) return DRIVER_INVALID_HANDLE;
  if (block == nullptr || block->GainArray == nullptr) return DRIVER_INVALID_ARGUMENT;
  if (int32_t status = CheckChannels(block->NumChan, block->StartChan); status != 0) return status;
  if (int32_t status = CheckAnalogInput(*slot); status != 0) return status;
  // Every code is matched before any channel takes it, so a refused configuration changes nothing.
  std::array<int, COMEDI_CHANNEL_COUNT> chosen{};
  for (uint16_t i = 0; i < block->NumChan; ++i) {
    // GainArray counts from the first requested channel, the slot's arrays from channel 0: with
    // StartChan 4, GainArray[0] is for channel 4.
    const int ch = block->StartChan + i;
    const uint16_t code = block->GainArray[i];
    const DriverInputRange* wanted = FindDriverInputRange(code);
    if (wanted == nullptr) return Fail(DRIVER_INVALID_RANGE, ComediRangeMissingText(code));
    if (int32_t status = ReadRanges(*slot, ch); status != 0) return status;
    chosen[ch] = FindComediRange(*wanted, slot->Ranges[ch]);
    if (chosen[ch] < 0) return Fail(DRIVER_INVALID_RANGE, ComediRangeMissingText(code));
  }
  for (uint16_t i = 0; i < block->NumChan; ++i) {
    const int ch = block->StartChan + i;
    // The range itself is kept for turning codes into voltages, and its index goes into the scan
    // for the board. Both must change together, or readings would be scaled by a range they were
    // not taken with.
    slot->Configured[ch] = slot->Ranges[ch][static_cast<size_t>(chosen[ch])];
    slot->Scan->SetChannel(ch, static_cast<unsigned>(slot->Subdevice), static_cast<unsigned>(chosen[ch]));
  }
  return 0;
}

int32_t ComediBoard::Scan(Slot& slot, uint16_t count, uint16_t start) {
  if (int32_t status = CheckChannels(count, start); status != 0) return status;
  // One unconfigured channel refuses the whole scan before the board is touched.
  for (int ch = start; ch < start + count; ++ch) {
    if (!slot.Scan->IsSet(ch)) return Fail(COMEDI_NOT_CONFIGURED, OwnStatusText(COMEDI_NOT_CONFIGURED));
  }
  // The kernel carries out an instruction list whole or fails it whole: never a short count.
  if (calls_.comedi_do_insnlist(slot.Device, slot.Scan->List(start, count)) < 0)
    return CallFailed(slot.Number);
  return 0;
}

int32_t ComediBoard::MAIVoltageIn(int32_t handle, PT_MAIVoltageIn* block) {
  Slot* slot = OpenSlot(handle);
  if (slot == nullptr) return DRIVER_INVALID_HANDLE;
  if (block == nullptr || block->VoltageArray == nullptr) return DRIVER_INVALID_ARGUMENT;
  if (int32_t status = Scan(*slot, block->NumChan, block->StartChan); status != 0) return status;
  for (uint16_t i = 0; i < block->NumChan; ++i) {
    const int ch = block->StartChan + i;
    // The code is scaled linearly over the channel's configured range: for 0 to 10 V, code 2048
    // gives 2048 / 4095 * 10, about 5.001 V.
    block->VoltageArray[i] = static_cast<float>(
        calls_.comedi_to_phys(slot->Scan->Sample(ch), &slot->Configured[ch], slot->Maxdata));
  }
  return 0;
}

int32_t ComediBoard::MAIBinaryIn(int32_t handle, PT_MAIBinaryIn* block) {
  Slot* slot = OpenSlot(handle);
  if (slot == nullptr) return DRIVER_INVALID_HANDLE;
  if (block == nullptr || block->ReadingArray == nullptr) return DRIVER_INVALID_ARGUMENT;
  if (int32_t status = Scan(*slot, block->NumChan, block->StartChan); status != 0) return status;
  for (uint16_t i = 0; i < block->NumChan; ++i) {
    // Raw codes need no range to convert, yet Scan still demands configured channels. The cast
    // loses nothing, as CheckAnalogInput admitted only channels whose codes end at 4095.
    block->ReadingArray[i] = static_cast<uint16_t>(slot->Scan->Sample(block->StartChan + i));
  }
  return 0;
}

int32_t ComediBoard::DeviceClose(int32_t* handle) {
  if (handle == nullptr) return DRIVER_INVALID_ARGUMENT;
  Slot* slot = OpenSlot(*handle);
  if (slot == nullptr) return DRIVER_INVALID_HANDLE;
  // Both are copied out first, because clearing the slot wipes them and the close and its error
  // text still need them.
  comedi_t* device = slot->Device;
  const int number = slot->Number;
  // The library releases the device even when its close fails, so the slot is free either way.
  *slot = Slot{};
  if (calls_.comedi_close(device) < 0) return CallFailed(number);
  return 0;
}

// The text of the latest recorded failure wins over the fixed one, as it can name the device file
// and cause.
void ComediBoard::GetErrorMessage(int32_t code, char* buffer80) {
  if (buffer80 == nullptr) return;
  if (auto it = texts_.find(code); it != texts_.end()) {
    CopyDriverText(it->second.c_str(), buffer80);
    return;
  }
  if (const char* text = OwnStatusText(code)) {
    CopyDriverText(text, buffer80);
    return;
  }
  // A status asked about before any failure gave it a text: the text of its error number.
  CopyDriverText(ComediErrorText(ComediErrorOfStatus(code), "").c_str(), buffer80);
}

std::string ComediBoard::Description() const {
  return "comedilib: платы через драйверы comedi ядра Linux (/dev/comedi0 - /dev/comedi15)";
}

DriverIdentity ComediBoard::Identity(uint32_t device_number) const {
  DriverIdentity identity{LIBRARY_NAME, false, {}, {}};
  if (device_number < COMEDI_DEVICE_COUNT)
    identity.DeviceFile = ComediDevicePath(static_cast<int>(device_number));
  // The name comes from the probed list, so it stays empty until a list or count call has run; the
  // device file needs no probe.
  for (const auto& [number, name] : devices_)
    if (number == device_number) identity.DeviceName = name;
  return identity;
}
