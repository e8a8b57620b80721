// Process capability: how many three-sigma widths fit between the mean and the nearer limit.
#pragma once

#include "spc/moments.h"

// Cpk = min(upper − x̄, x̄ − lower) / (3s), s the sample standard deviation; false (cpk 0) below
// two figures or with s = 0, where no capability can be told.
bool CapabilityIndex(const Moments& figure, double lower, double upper, double& cpk);

// Cpu = (upper − x̄) / (3s), for a figure with an upper limit only; false as above.
bool UpperCapabilityIndex(const Moments& figure, double upper, double& cpu);
