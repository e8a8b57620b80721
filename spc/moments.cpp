#include "spc/moments.h"

#include <cmath>

double Moments::Deviations() const {
  if (Count < 1) return 0.0;
  const double deviations = Squares - Sum * Sum / static_cast<double>(Count);
  return deviations > 0 ? deviations : 0.0;
}

double Moments::Sigma() const {
  if (Count < 2) return 0.0;
  return std::sqrt(Deviations() / static_cast<double>(Count - 1));
}

bool PooledSigma(const Moments* groups, int count, double& sigma) {
  double deviations = 0;
  int64_t freedom = 0;
  for (int i = 0; i < count; ++i) {
    if (groups[i].Count < 2) continue;
    deviations += groups[i].Deviations();
    freedom += groups[i].Count - 1;
  }
  sigma = 0;
  if (freedom == 0) return false;
  sigma = std::sqrt(deviations / static_cast<double>(freedom));
  return true;
}
