#include "spc/tolerance_bins.h"

#include <cmath>

int ToleranceBin(double units) {
  const double scaled = units * kToleranceBinsPerUnit;
  if (!(scaled < kToleranceBinAbove)) return kToleranceBinAbove;  // NaN too
  if (scaled < kToleranceBinFirst) return kToleranceBinBelow;
  return static_cast<int>(std::floor(scaled));
}

double ToleranceBinEdge(int bin) {
  return static_cast<double>(bin) / kToleranceBinsPerUnit;
}
