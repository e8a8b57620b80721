// One channel over the stored run, as its plot shows it.
#pragma once

#include "records/plot.h"
#include "records/run_result.h"

// The read voltages of the stored cycles, the expected voltage, the average and the band of
// the maximum-spread tolerance around the expected voltage.
TPlot Channel_Plot(const RunResult& result, int channel);

// The caption of a channel's plot window and of its pop-up item: "График канала N".
std::string sChannel_Plot_Caption(int channel);
