/*
 * Stands in for the comedi library through a table of plain functions. FakeComediCalls chooses the
 * active fake and clears the handles; after that each function reads its devices and settings from
 * that fake and records its calls and error number there. Most functions pass through Enter first,
 * which counts the call and may make it fail, and then through OpenDevice, which turns a handle
 * back into a device description. Because plain functions carry no object, the active fake is
 * shared state, and it must be set before the table is used.
 */
#include "support/fake_comedi.h"

#include <cerrno>
#include <cmath>

namespace {

// Not owned. The functions below use it without a null check, so the fake has to stay alive while
// its table is in use.
FakeComedi* Active = nullptr;

// The fake's device handle: its place in the table, never a real pointer.
struct FakeHandle {
  int Number;
  bool Open;
};
// One handle for each place in FakeComedi::Devices, with the same index.
std::array<FakeHandle, 16> Handles;

// The result only serves as an identity to compare; nothing reads through it as a comedi_t.
comedi_t* ToDevice(FakeHandle& h) {
  return reinterpret_cast<comedi_t*>(&h);
}
// Compares addresses with the table instead of casting back, so a null or foreign pointer gives
// nullptr and is never dereferenced.
FakeHandle* FromDevice(comedi_t* device) {
  for (FakeHandle& h : Handles) {
    if (ToDevice(h) == device) return &h;
  }
  return nullptr;
}

// Counts the call and tells whether it is the one made to fail.
bool Enter(const char* name) {
  FakeComedi& f = *Active;
  ++f.Calls[name];
  // Set before the failure check, so a call made to fail still ends with FailError and not with
  // this number.
  if (f.ErrnoAfterAnyCall != 0) f.Errno = f.ErrnoAfterAnyCall;
  if (f.FailingCall == name) {
    f.Errno = f.FailError;
    return false;
  }
  return true;
}

// Gives nullptr for an unknown or closed handle and for an emptied place. It leaves Errno alone;
// callers that need an error number set it.
FakeComediDevice* OpenDevice(comedi_t* device) {
  FakeHandle* h = FromDevice(device);
  if (h == nullptr || !h->Open) return nullptr;
  return Active->Devices[h->Number] ? &*Active->Devices[h->Number] : nullptr;
}

comedi_t* FakeOpen(const char* path) {
  if (!Enter("comedi_open")) return nullptr;
  const std::string p = path;
  const std::string prefix = "/dev/comedi";
  int n = -1;
  // "/dev/comedi3" gives 3. A path with another prefix keeps -1 and ends as ENOENT below.
  if (p.rfind(prefix, 0) == 0) n = std::stoi(p.substr(prefix.size()));
  if (n < 0 || n >= 16 || !Active->Devices[n]) {
    Active->Errno = ENOENT;
    return nullptr;
  }
  if (Active->Devices[n]->OpenError != 0) {
    Active->Errno = Active->Devices[n]->OpenError;
    return nullptr;
  }
  Handles[n] = {n, true};
  ++Active->OpenDevices;
  return ToDevice(Handles[n]);
}

int FakeClose(comedi_t* device) {
  FakeHandle* h = FromDevice(device);
  if (h == nullptr || !h->Open) {
    ++Active->BadCloses;
    // Called only to count the close; its result is dropped, and EBADF is set afterwards so that
    // it is the number left behind.
    Enter("comedi_close");
    Active->Errno = EBADF;
    return -1;
  }
  // Released even when the close fails, as the library does.
  h->Open = false;
  --Active->OpenDevices;
  return Enter("comedi_close") ? 0 : -1;
}

const char* FakeBoardName(comedi_t* device) {
  if (!Enter("comedi_get_board_name")) return nullptr;
  FakeComediDevice* d = OpenDevice(device);
  return d != nullptr ? d->BoardName.c_str() : nullptr;
}

int FakeFindSubdevice(comedi_t* device, int type, unsigned start) {
  if (!Enter("comedi_find_subdevice_by_type")) return -1;
  FakeComediDevice* d = OpenDevice(device);
  // A search that starts past the input subdevice finds nothing: with the subdevice at 0, start 1
  // gives EINVAL.
  if (d == nullptr || type != COMEDI_SUBD_AI || !d->HasAnalogInput || start > d->AnalogInputSubdevice) {
    Active->Errno = EINVAL;
    return -1;
  }
  return static_cast<int>(d->AnalogInputSubdevice);
}

int FakeChannels(comedi_t* device, unsigned subdevice) {
  if (!Enter("comedi_get_n_channels")) return -1;
  FakeComediDevice* d = OpenDevice(device);
  if (d == nullptr || subdevice != d->AnalogInputSubdevice) return -1;
  return d->Channels;
}

lsampl_t FakeMaxdata(comedi_t* device, unsigned subdevice, unsigned channel) {
  if (!Enter("comedi_get_maxdata")) return 0;
  FakeComediDevice* d = OpenDevice(device);
  if (d == nullptr || subdevice != d->AnalogInputSubdevice || static_cast<int>(channel) >= d->Channels)
    return 0;
  return d->Maxdata;
}

int FakeRangeCount(comedi_t* device, unsigned subdevice, unsigned channel) {
  if (!Enter("comedi_get_n_ranges")) return -1;
  FakeComediDevice* d = OpenDevice(device);
  if (d == nullptr || subdevice != d->AnalogInputSubdevice || static_cast<int>(channel) >= d->Channels)
    return -1;
  return static_cast<int>(d->Ranges.size());
}

// The pointer leads into the device's own Ranges, so it holds only until that vector is changed or
// the device is replaced.
comedi_range* FakeRange(comedi_t* device, unsigned subdevice, unsigned channel, unsigned range) {
  if (!Enter("comedi_get_range")) return nullptr;
  FakeComediDevice* d = OpenDevice(device);
  if (d == nullptr || subdevice != d->AnalogInputSubdevice || static_cast<int>(channel) >= d->Channels ||
      range >= d->Ranges.size()) {
    return nullptr;
  }
  return &d->Ranges[range];
}

// As the kernel's instruction list: carried out in order, each read's samples written back at
// once; an instruction that fails ends the list, and the call fails as a whole with its error
// (the samples of those before it written all the same). Never a short count.
int FakeInsnList(comedi_t* device, comedi_insnlist* list) {
  if (!Enter("comedi_do_insnlist")) return -1;
  FakeComediDevice* d = OpenDevice(device);
  if (d == nullptr || list == nullptr) {
    Active->Errno = ENODEV;
    return -1;
  }
  // Recorded before anything is carried out, so a list that fails can be inspected too. The copied
  // instructions still point to the caller's sample buffers.
  Active->LastList.assign(list->insns, list->insns + list->n_insns);
  for (unsigned i = 0; i < list->n_insns; ++i) {
    const comedi_insn& insn = list->insns[i];
    // Checked before the instruction itself, so FailError wins over the EINVAL of an invalid one.
    if (Active->FailingInsn && static_cast<unsigned>(*Active->FailingInsn) == i) {
      Active->Errno = Active->FailError;
      return -1;
    }
    if (insn.insn != INSN_READ || insn.subdev != d->AnalogInputSubdevice ||
        static_cast<int>(CR_CHAN(insn.chanspec)) >= d->Channels) {
      Active->Errno = EINVAL;
      return -1;
    }
    // All n samples of one instruction get the same value; the remainder keeps the index inside
    // the 64 places of Samples.
    for (unsigned k = 0; k < insn.n; ++k) insn.data[k] = d->Samples[CR_CHAN(insn.chanspec) % 64];
  }
  return static_cast<int>(list->n_insns);
}

// As the library converts: the range's low end at 0, its high end at maxdata, NaN at either end
// unless out-of-range samples are to read as numbers.
double FakeToPhys(lsampl_t data, comedi_range* range, lsampl_t maxdata) {
  ++Active->Calls["comedi_to_phys"];
  if (range == nullptr || maxdata == 0) return NAN;
  if (Active->Oor == COMEDI_OOR_NAN && (data == 0 || data == maxdata)) return NAN;
  // For a range of -5 to 5 and maxdata 4095, data 819 gives -5 + 819 * 10 / 4095 = -3.
  return range->min + static_cast<double>(data) * (range->max - range->min) / maxdata;
}

// Returns the previous behavior, as the caller may want to put it back.
comedi_oor_behavior FakeSetOor(comedi_oor_behavior behavior) {
  ++Active->Calls["comedi_set_global_oor_behavior"];
  const comedi_oor_behavior old = Active->Oor;
  Active->Oor = behavior;
  return old;
}

int FakeErrno() {
  return Active->Errno;
}

comedi_range Volts(double min, double max) {
  return comedi_range{min, max, UNIT_volt};
}

}  // namespace

// The position in this list is the range number that FakeRange takes, so the order matters: range
// 4 is -10 to 10.
std::vector<comedi_range> Pci1713ComediRanges() {
  return {Volts(-5, 5), Volts(-2.5, 2.5), Volts(-1.25, 1.25), Volts(-0.625, 0.625), Volts(-10, 10),
          Volts(0, 10), Volts(0, 5),      Volts(0, 2.5),      Volts(0, 1.25)};
}

int FakeComedi::TotalCalls() const {
  int total = 0;
  for (const auto& [name, n] : Calls) total += n;
  return total;
}

const ComediCalls& FakeComediCalls(FakeComedi& fake) {
  Active = &fake;
  // Handles left open under an earlier fake become invalid here, so closing one now counts as a
  // bad close.
  for (FakeHandle& h : Handles) h = {0, false};
  // One table serves all fakes: a reference obtained earlier reaches whichever fake is active now.
  static const ComediCalls calls = {&FakeOpen,     &FakeClose,   &FakeBoardName,  &FakeFindSubdevice,
                                    &FakeChannels, &FakeMaxdata, &FakeRangeCount, &FakeRange,
                                    &FakeInsnList, &FakeToPhys,  &FakeSetOor,     &FakeErrno};
  return calls;
}
