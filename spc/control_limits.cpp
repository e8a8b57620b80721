#include "spc/control_limits.h"

#include <cmath>

ControlChart XBarChart(const std::vector<Moments>& subgroups) {
  ControlChart chart;
  Moments all;
  for (const Moments& group : subgroups) all += group;
  chart.Centre = all.Mean();
  chart.SigmaKnown = PooledSigma(subgroups.data(), static_cast<int>(subgroups.size()), chart.Sigma);
  for (const Moments& group : subgroups) {
    ControlPoint point;
    point.Mean = group.Mean();
    point.LimitsKnown = chart.SigmaKnown && group.Count > 0;
    if (point.LimitsKnown) {
      const double half = 3.0 * chart.Sigma / std::sqrt(static_cast<double>(group.Count));
      point.Lower = chart.Centre - half;
      point.Upper = chart.Centre + half;
    }
    chart.Points.push_back(point);
  }
  return chart;
}
