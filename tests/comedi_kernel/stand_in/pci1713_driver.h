// The kernel's adv_pci1710 driver as it attaches a PCI-1713: one subdevice, the analog input
// (32 single-ended channels, 12 bits, the driver's range table of nine ranges), read one
// conversion at a time through instructions.
#pragma once

#include <comedi.h>

#include <array>

constexpr unsigned PCI1713_CHANNELS = 32;
constexpr lsampl_t PCI1713_MAXDATA = 0x0fff;
constexpr unsigned PCI1713_RANGE_COUNT = 9;

// The driver's range table, in microvolts, in its order: ±5, ±2.5, ±1.25, ±0.625, ±10, 0-10,
// 0-5, 0-2.5, 0-1.25 V.
extern const comedi_krange PCI1713_RANGES[PCI1713_RANGE_COUNT];

// What COMEDI_SUBDINFO tells of the analog input of the device with this minor number.
comedi_subdinfo Pci1713AnalogInput(unsigned minor);

// The code one conversion gives for an input voltage in a range: nearest code, clamped to the
// converter's ends.
lsampl_t Pci1713Convert(double volts, const comedi_krange& range);
