#include "spc/capability.h"

#include <algorithm>

bool CapabilityIndex(const Moments& figure, double lower, double upper, double& cpk) {
  cpk = 0;
  const double sigma = figure.Sigma();
  if (figure.Count < 2 || !(sigma > 0)) return false;
  const double mean = figure.Mean();
  cpk = std::min(upper - mean, mean - lower) / (3.0 * sigma);
  return true;
}

bool UpperCapabilityIndex(const Moments& figure, double upper, double& cpu) {
  cpu = 0;
  const double sigma = figure.Sigma();
  if (figure.Count < 2 || !(sigma > 0)) return false;
  cpu = (upper - figure.Mean()) / (3.0 * sigma);
  return true;
}
