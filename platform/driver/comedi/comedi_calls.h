// The comedilib calls the comedi board makes, as one table of plain function pointers, so that a
// test can put a fake device behind the board without a kernel driver.
#pragma once

#include <comedilib.h>

struct ComediCalls {
  comedi_t* (*comedi_open)(const char* path);
  int (*comedi_close)(comedi_t* device);
  const char* (*comedi_get_board_name)(comedi_t* device);
  int (*comedi_find_subdevice_by_type)(comedi_t* device, int type, unsigned int start_subdevice);
  int (*comedi_get_n_channels)(comedi_t* device, unsigned int subdevice);
  lsampl_t (*comedi_get_maxdata)(comedi_t* device, unsigned int subdevice, unsigned int channel);
  int (*comedi_get_n_ranges)(comedi_t* device, unsigned int subdevice, unsigned int channel);
  comedi_range* (*comedi_get_range)(comedi_t* device, unsigned int subdevice, unsigned int channel,
                                    unsigned int range);
  int (*comedi_do_insnlist)(comedi_t* device, comedi_insnlist* list);
  double (*comedi_to_phys)(lsampl_t data, comedi_range* range, lsampl_t maxdata);
  comedi_oor_behavior (*comedi_set_global_oor_behavior)(comedi_oor_behavior behavior);
  // The library's error number of its latest failed call.
  int (*comedi_errno)();
};

// The table of the real library.
const ComediCalls& ComediLibraryCalls();
