/*
 * Answers the driver's list, open, configure, read and close calls from a scenario held in memory.
 * Each call first counts itself under its ordinal; a call on a handle then goes through
 * OpenDevice, which finds the scenario device and the run-time state stored at the same list
 * index, and through Failure, which decides whether the scenario makes this call fail. A device
 * must be opened before it is configured or read, and a read uses the ranges last configured. Both
 * kinds of read convert voltages with Convert inside Scan, which also spends the scenario's read
 * time.
 */
#include "platform/driver/simulated/simulated_board.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/driver/driver_status.h"
#include "platform/driver/input_ranges.h"
#include "platform/os/console.h"
#include "platform/os/performance_counter.h"

namespace {

// The longest stretch of a slow read between two looks at a termination request.
constexpr int64_t kScanSliceMicroseconds = 10000;

// One read of all the asked channels takes the scenario's scan time, the simulation's own work
// included, as a board's conversion time holds its whole read. The time passes in slices, and a
// termination request cuts the rest short (the readings are taken already), so a script's signal
// ends a run within a slice however slow the scenario makes a read.
template <class Work>
void Scan(const SimDevice& device, Work&& work) {
  // With no scan time, or with a termination already requested, the work still runs, so the
  // caller's array is filled even when no time is spent.
  if (device.ScanMicroseconds <= 0 || iTermination_Requested() != 0) {
    work();
    return;
  }
  PerformanceClock& clock = CurrentPerformanceClock();
  int64_t left = device.ScanMicroseconds;
  // The first slice carries the work and the later ones only pass time. A scan of 25000
  // microseconds goes as 10000 with the work, then 10000, then 5000.
  int64_t slice = std::min(left, kScanSliceMicroseconds);
  clock.ElapseOver(slice, work);
  // The loop's first step takes off the slice already spent on the work. The termination request
  // is looked at before each further slice.
  for (left -= slice; left > 0 && iTermination_Requested() == 0; left -= slice) {
    slice = std::min(left, kScanSliceMicroseconds);
    clock.Elapse(slice);
  }
}

}  // namespace

SimulatedBoard::SimulatedBoard(SimScenario scenario) : scenario_(std::move(scenario)) {}

std::unique_ptr<SimulatedBoard> SimulatedBoard::FromFileError(std::string file_error) {
  // The scenario has no devices, so opening any number on this board ends in
  // DRIVER_NO_SUCH_DEVICE.
  auto board = std::make_unique<SimulatedBoard>(SimScenario{});
  board->file_error_ = std::move(file_error);
  return board;
}

// Gives the run-time state of a device, growing the vector on first use, so devices added to the
// scenario later get a state too. Growth may move the elements: a reference from an earlier call
// must not be used after a call with a higher index.
SimulatedBoard::DeviceState& SimulatedBoard::State(size_t index) {
  if (states_.size() <= index) states_.resize(index + 1);
  DeviceState& state = states_[index];
  // The generator is made when it is first needed, from the seed the scenario holds at that
  // moment. This is how a changed seed takes effect after RestartNoise.
  if (!state.Noise) state.Noise = std::make_unique<GaussianNoise>(scenario_.Devices.at(index).Seed);
  return state;
}

bool SimulatedBoard::IsOpen(size_t index) const {
  return index < states_.size() && states_[index].Open;
}

std::array<uint16_t, SIM_CHANNEL_COUNT> SimulatedBoard::ChannelRanges(size_t index) const {
  // A device without a state yet reports all zeroes, the same codes a fresh state starts with.
  if (index < states_.size()) return states_[index].Ranges;
  return {};
}

int SimulatedBoard::Calls(int ordinal) const {
  auto it = calls_.find(ordinal);
  return it == calls_.end() ? 0 : it->second;
}

int SimulatedBoard::TotalCalls() const {
  int total = 0;
  for (const auto& [ordinal, n] : calls_) total += n;
  return total;
}

void SimulatedBoard::RestartNoise() {
  // Only drops the generators; State builds each one again at the next call that reaches its
  // device.
  for (DeviceState& state : states_) state.Noise.reset();
}

SimDevice* SimulatedBoard::OpenDevice(int32_t handle, DeviceState** state) {
  // Handles are list indexes offset by FIRST_HANDLE, so 0x101 is index 1. The subtraction is done
  // in 64 bits because a very negative handle would overflow 32, and the range is checked before
  // State can grow the vector.
  int64_t index = static_cast<int64_t>(handle) - FIRST_HANDLE;
  if (index < 0 || index >= static_cast<int64_t>(scenario_.Devices.size())) return nullptr;
  DeviceState& s = State(static_cast<size_t>(index));
  if (!s.Open) return nullptr;
  *state = &s;
  return &scenario_.Devices[static_cast<size_t>(index)];
}

int32_t SimulatedBoard::Failure(DeviceState& state, SimOperation operation, int32_t status,
                                int64_t from_call) {
  // The call is counted even when the status is 0, so a status set later still counts from the
  // device's first call. With a status set and from_call 3, calls 1 and 2 succeed and the third
  // and later ones fail.
  const int64_t call = ++state.Calls[operation];
  return status != 0 && call >= from_call ? status : 0;
}

int32_t SimulatedBoard::CheckChannels(uint16_t count, uint16_t start) {
  // The start is checked before the subtraction, which therefore cannot go negative. Start 30 with
  // count 2 passes, with count 3 it is refused.
  if (count == 0 || start >= SIM_CHANNEL_COUNT || count > SIM_CHANNEL_COUNT - start) {
    return DRIVER_CHANNEL_OUT_OF_RANGE;
  }
  return 0;
}

void SimulatedBoard::Convert(SimDevice& device, DeviceState& state, uint16_t count, uint16_t start,
                             uint16_t* codes) {
  // Codes are packed from index 0 whatever the start: start 4 with count 2 puts channels 4 and 5
  // into codes[0] and codes[1]. Each channel draws one noise value, even when its deviation is 0,
  // so the sequence depends on how many channels were read before.
  for (uint16_t i = 0; i < count; ++i) {
    int ch = start + i;
    // The result is used unchecked because MAIConfig stores only codes this lookup accepts, and
    // unconfigured channels hold code 0.
    const DriverInputRange* range = FindDriverInputRange(state.Ranges[ch]);
    double volts = device.Volts[ch] + device.Noise * state.Noise->Next();
    codes[i] = VoltsToCode(volts, *range);
  }
}

int32_t SimulatedBoard::DeviceGetList(DEVLIST* list, int16_t max_entries, int16_t* returned) {
  Count(ORDINAL_DEVICE_GET_LIST);
  if (!file_error_.empty()) return DRIVER_SIMULATION_FILE_ERROR;
  // A null list is accepted when max_entries is 0; the loop then does nothing and the returned
  // count is 0.
  if (returned == nullptr || max_entries < 0 || (list == nullptr && max_entries > 0)) {
    return DRIVER_INVALID_ARGUMENT;
  }
  if (scenario_.ListStatus != 0) return scenario_.ListStatus;
  size_t n = std::min(scenario_.Devices.size(), static_cast<size_t>(max_entries));
  for (size_t i = 0; i < n; ++i) {
    DEVLIST& record = list[i];
    std::memset(&record, 0, sizeof record);
    record.dwDeviceNum = scenario_.Devices[i].Number;
    const std::string& name = scenario_.Devices[i].Name;
    // At most one byte less than the field is copied, so the zeroing above leaves a terminator
    // even after a name that had to be cut.
    std::memcpy(record.szDeviceName, name.data(), std::min(name.size(), sizeof record.szDeviceName - 1));
  }
  *returned = static_cast<int16_t>(n);
  return 0;
}

int32_t SimulatedBoard::DeviceGetNumOfList(int16_t* count) {
  Count(ORDINAL_DEVICE_GET_NUM_OF_LIST);
  if (!file_error_.empty()) return DRIVER_SIMULATION_FILE_ERROR;
  if (count == nullptr) return DRIVER_INVALID_ARGUMENT;
  if (scenario_.CountStatus != 0) return scenario_.CountStatus;
  // A count given by the scenario may differ from the list's real length; otherwise the size is
  // capped so that the cast to 16 bits cannot wrap.
  if (scenario_.Count) {
    *count = *scenario_.Count;
  } else {
    *count = static_cast<int16_t>(std::min<size_t>(scenario_.Devices.size(), INT16_MAX));
  }
  return 0;
}

int32_t SimulatedBoard::DeviceOpen(uint32_t device_number, int32_t* handle) {
  Count(ORDINAL_DEVICE_OPEN);
  if (handle == nullptr) return DRIVER_INVALID_ARGUMENT;
  // Two devices with one number: the first in the list is the one opened.
  for (size_t i = 0; i < scenario_.Devices.size(); ++i) {
    if (scenario_.Devices[i].Number != device_number) continue;
    const SimDevice& device = scenario_.Devices[i];
    // A failing status leaves both the handle and the open flag as they were. A number not in the
    // list never gets here, so it advances no device's count.
    if (int32_t status = Failure(State(i), SIM_OPEN, device.OpenStatus, device.OpenFailsFromCall);
        status != 0)
      return status;
    State(i).Open = true;
    *handle = HandleOf(i);
    return 0;
  }
  return DRIVER_NO_SUCH_DEVICE;
}

int32_t SimulatedBoard::DeviceGetFeatures(int32_t handle, PT_DeviceGetFeatures* block) {
  Count(ORDINAL_DEVICE_GET_FEATURES);
  DeviceState* state = nullptr;
  SimDevice* device = OpenDevice(handle, &state);
  if (device == nullptr) return DRIVER_INVALID_HANDLE;
  // Arguments are checked before Failure, so a call refused here does not advance the count that
  // FailsFromCall is compared with.
  if (block == nullptr || block->buffer == nullptr || block->size < FEATURES_SIZE)
    return DRIVER_INVALID_ARGUMENT;
  if (int32_t status = Failure(*state, SIM_FEATURES, device->FeaturesStatus, device->FeaturesFailsFromCall);
      status != 0)
    return status;
  // Zeroes, then: inputs (32), converter bits (12), range count (9), full-scale code (4095).
  auto* bytes = static_cast<unsigned char*>(block->buffer);
  // Clears the whole size the caller declared, not just the eight bytes filled below.
  std::memset(bytes, 0, block->size);
  const uint16_t fields[4] = {SIM_CHANNEL_COUNT, 12, 9, ADC_FULL_SCALE_CODE};
  for (int i = 0; i < 4; ++i) {
    // Low byte first: 4095 is 0x0FFF and is stored as FF 0F.
    bytes[2 * i] = static_cast<unsigned char>(fields[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<unsigned char>(fields[i] >> 8);
  }
  return 0;
}

int32_t SimulatedBoard::MAIConfig(int32_t handle, PT_MAIConfig* block) {
  Count(ORDINAL_MAI_CONFIG);
  DeviceState* state = nullptr;
  SimDevice* device = OpenDevice(handle, &state);
  if (device == nullptr) return DRIVER_INVALID_HANDLE;
  if (block == nullptr || block->GainArray == nullptr) return DRIVER_INVALID_ARGUMENT;
  if (int32_t status = Failure(*state, SIM_CONFIG, device->ConfigStatus, device->ConfigFailsFromCall);
      status != 0)
    return status;
  // The span is checked after Failure, so a call with a bad span still counts as one that reached
  // the device.
  if (int32_t status = CheckChannels(block->NumChan, block->StartChan); status != 0) return status;
  // All codes are checked before any is taken, so a refused configuration changes nothing.
  for (uint16_t i = 0; i < block->NumChan; ++i) {
    if (FindDriverInputRange(block->GainArray[i]) == nullptr) return DRIVER_INVALID_RANGE;
  }
  // Channels outside the span keep the ranges they had.
  for (uint16_t i = 0; i < block->NumChan; ++i) state->Ranges[block->StartChan + i] = block->GainArray[i];
  return 0;
}

int32_t SimulatedBoard::MAIVoltageIn(int32_t handle, PT_MAIVoltageIn* block) {
  Count(ORDINAL_MAI_VOLTAGE_IN);
  DeviceState* state = nullptr;
  SimDevice* device = OpenDevice(handle, &state);
  if (device == nullptr) return DRIVER_INVALID_HANDLE;
  if (block == nullptr || block->VoltageArray == nullptr) return DRIVER_INVALID_ARGUMENT;
  if (int32_t status = Failure(*state, SIM_VOLTAGE, device->VoltageStatus, device->VoltageFailsFromCall);
      status != 0)
    return status;
  if (int32_t status = CheckChannels(block->NumChan, block->StartChan); status != 0) return status;
  // Voltages are made by converting to codes and back, so they carry the same rounding to
  // converter steps as a code read. The local array is large enough because CheckChannels has
  // limited the span.
  Scan(*device, [&] {
    uint16_t codes[SIM_CHANNEL_COUNT];
    Convert(*device, *state, block->NumChan, block->StartChan, codes);
    for (uint16_t i = 0; i < block->NumChan; ++i) {
      const DriverInputRange* range = FindDriverInputRange(state->Ranges[block->StartChan + i]);
      block->VoltageArray[i] = CodeToVolts(codes[i], *range);
    }
  });
  return 0;
}

int32_t SimulatedBoard::MAIBinaryIn(int32_t handle, PT_MAIBinaryIn* block) {
  Count(ORDINAL_MAI_BINARY_IN);
  DeviceState* state = nullptr;
  SimDevice* device = OpenDevice(handle, &state);
  if (device == nullptr) return DRIVER_INVALID_HANDLE;
  if (block == nullptr || block->ReadingArray == nullptr) return DRIVER_INVALID_ARGUMENT;
  if (int32_t status = Failure(*state, SIM_BINARY, device->BinaryStatus, device->BinaryFailsFromCall);
      status != 0)
    return status;
  if (int32_t status = CheckChannels(block->NumChan, block->StartChan); status != 0) return status;
  Scan(*device, [&] { Convert(*device, *state, block->NumChan, block->StartChan, block->ReadingArray); });
  return 0;
}

int32_t SimulatedBoard::DeviceClose(int32_t* handle) {
  Count(ORDINAL_DEVICE_CLOSE);
  if (handle == nullptr) return DRIVER_INVALID_ARGUMENT;
  DeviceState* state = nullptr;
  SimDevice* device = OpenDevice(*handle, &state);
  if (device == nullptr) return DRIVER_INVALID_HANDLE;
  // A board that fails to close stays open.
  if (int32_t status = Failure(*state, SIM_CLOSE, device->CloseStatus, device->CloseFailsFromCall);
      status != 0)
    return status;
  // Only the flag changes: ranges, call counts and the noise sequence carry over to the next open.
  state->Open = false;
  return 0;
}

void SimulatedBoard::GetErrorMessage(int32_t code, char* buffer80) {
  Count(ORDINAL_GET_ERROR_MESSAGE);
  if (buffer80 == nullptr) return;
  // The file error is handled before the status table, so that its text can name the actual fault.
  if (code == DRIVER_SIMULATION_FILE_ERROR) {
    CopyDriverText(file_error_.empty() ? "Simulation file error" : file_error_.c_str(), buffer80);
    return;
  }
  if (const char* text = DriverStatusText(code)) {
    CopyDriverText(text, buffer80);
    return;
  }
  std::string generic = "Unknown driver error " + std::to_string(code);
  CopyDriverText(generic.c_str(), buffer80);
}

std::string SimulatedBoard::Description() const {
  return "Имитация плат PCI-1713 на стенде делителей";
}

// Looks in the scenario's list whether or not the device is open, and leaves the device name empty
// when the number is not there.
DriverIdentity SimulatedBoard::Identity(uint32_t device_number) const {
  DriverIdentity identity{LIBRARY_NAME, true, {}, {}};
  // The first device of the number, as the open call takes it.
  for (const SimDevice& device : scenario_.Devices) {
    if (device.Number != device_number) continue;
    identity.DeviceName = device.Name;
    break;
  }
  return identity;
}

std::unique_ptr<SimulatedBoard> SimulatedBoardFromEnvironment() {
  const char* path = std::getenv("KIVMAR_SIMULATION");
  if (path == nullptr || *path == '\0') return std::make_unique<SimulatedBoard>(DefaultSimScenario());
  SimScenario scenario;
  std::string error;
  // On failure only the error text goes on to the board; whatever the scenario object holds by
  // then is dropped.
  if (!LoadSimScenarioFile(path, scenario, error)) return SimulatedBoard::FromFileError(error);
  return std::make_unique<SimulatedBoard>(std::move(scenario));
}
