// An X̄ chart with subgroups of unequal size (a day's tests of one channel): the centre line is
// the mean of every figure, σ the pooled within-subgroup standard deviation, and a subgroup of n
// figures has the limits centre ± 3σ/√n.
#pragma once

#include <vector>

#include "spc/moments.h"

struct ControlPoint {
  double Mean = 0;
  bool LimitsKnown = false;
  double Lower = 0, Upper = 0;
};

struct ControlChart {
  double Centre = 0;
  bool SigmaKnown = false;
  double Sigma = 0;
  std::vector<ControlPoint> Points;  // one per subgroup, in the order given
};

ControlChart XBarChart(const std::vector<Moments>& subgroups);
