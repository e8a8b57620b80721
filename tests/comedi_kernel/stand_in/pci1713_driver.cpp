#include "pci1713_driver.h"

#include <cmath>

namespace {
constexpr comedi_krange Bipolar(int microvolts) {
  return {-microvolts, microvolts, UNIT_volt};
}
constexpr comedi_krange Unipolar(int microvolts) {
  return {0, microvolts, UNIT_volt};
}
}  // namespace

const comedi_krange PCI1713_RANGES[PCI1713_RANGE_COUNT] = {
    Bipolar(5000000),   Bipolar(2500000),  Bipolar(1250000),  Bipolar(625000),   Bipolar(10000000),
    Unipolar(10000000), Unipolar(5000000), Unipolar(2500000), Unipolar(1250000),
};

comedi_subdinfo Pci1713AnalogInput(unsigned minor) {
  comedi_subdinfo info{};
  info.type = COMEDI_SUBD_AI;
  info.n_chan = PCI1713_CHANNELS;
  // Without an interrupt the driver offers no commands: instructions only.
  info.subd_flags = SDF_READABLE | SDF_COMMON | SDF_GROUND | SDF_DIFF;
  info.len_chanlist = PCI1713_CHANNELS;
  info.maxdata = PCI1713_MAXDATA;
  // The core's encoding of the one range table of a subdevice: minor, subdevice 0, its length.
  info.range_type = (minor << 28) | PCI1713_RANGE_COUNT;
  info.insn_bits_support = COMEDI_UNSUPPORTED;
  return info;
}

lsampl_t Pci1713Convert(double volts, const comedi_krange& range) {
  const double low = range.min * 1e-6;
  const double high = range.max * 1e-6;
  const double code = std::nearbyint((volts - low) / (high - low) * PCI1713_MAXDATA);
  if (!(code > 0)) return 0;
  if (code >= PCI1713_MAXDATA) return PCI1713_MAXDATA;
  return static_cast<lsampl_t>(code);
}
