// One channel over the stored run, as its plot shows it.
#pragma once

#include "platform/forms/plot.h"

// The read voltages of cycles 0 to ReadIndex, the expected voltage, the average and the band of
// the maximum-spread tolerance around the expected voltage.
TPlot Channel_Plot(int channel);

// The caption of a channel's plot window and of its pop-up item: "График канала N".
std::string sChannel_Plot_Caption(int channel);
