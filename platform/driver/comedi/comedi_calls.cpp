/*
 * Binds the table to the linked comedilib functions; entries are matched by position, so their
 * order must follow the members of ComediCalls.
 */
#include "platform/driver/comedi/comedi_calls.h"

const ComediCalls& ComediLibraryCalls() {
  static const ComediCalls calls = {
      &comedi_open,
      &comedi_close,
      &comedi_get_board_name,
      &comedi_find_subdevice_by_type,
      &comedi_get_n_channels,
      &comedi_get_maxdata,
      &comedi_get_n_ranges,
      &comedi_get_range,
      &comedi_do_insnlist,
      &comedi_to_phys,
      &comedi_set_global_oor_behavior,
      &comedi_errno,
  };
  return calls;
}
