// The statistics of process control against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "spc/capability.h"
#include "spc/control_limits.h"
#include "spc/moments.h"
#include "spc/tolerance_bins.h"

namespace {

// Feeds the figures one at a time through Add, so every expected value below also tests the
// running sums.
Moments Of(const std::vector<double>& xs) {
  Moments m;
  for (double x : xs) m.Add(x);
  return m;
}

TEST(SpcMoments, MeanAndSampleSigma) {
  struct Case {
    const char* name;
    std::vector<double> xs;
    double mean, sigma;
  };
  // Sigma divides by n - 1: the eight figures have squared deviations adding up to 32, hence 32 /
  // 7. With one figure or none that divisor isn't positive, and the result must be 0, not NaN.
  const Case cases[] = {
      {"textbook eight", {2, 4, 4, 4, 5, 5, 7, 9}, 5.0, std::sqrt(32.0 / 7.0)},
      {"two", {1, 3}, 2.0, std::sqrt(2.0)},
      {"one figure has no spread", {0.25}, 0.25, 0.0},
      {"none", {}, 0.0, 0.0},
      {"equal figures", {0.1, 0.1, 0.1}, 0.1, 0.0},
      // Figures far from zero with a small spread: the sums of squares must not lose it.
      {"millivolts around 5 V", {5.001, 5.002, 5.003}, 5.002, 0.001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Moments m = Of(c.xs);
    EXPECT_EQ(m.Count, static_cast<int64_t>(c.xs.size()));
    EXPECT_NEAR(m.Mean(), c.mean, 1e-12);
    EXPECT_NEAR(m.Sigma(), c.sigma, 1e-9);
  }
}

TEST(SpcMoments, SumsAddUpAsTheirFigures) {
  Moments a = Of({1, 2, 3});
  // Adding the sums must equal adding the figures: 5 figures with mean 36 / 5 = 7.2, not the
  // average of the two group means, 2 and 15.
  a += Of({10, 20});
  const Moments all = Of({1, 2, 3, 10, 20});
  EXPECT_EQ(a.Count, all.Count);
  EXPECT_DOUBLE_EQ(a.Mean(), all.Mean());
  EXPECT_DOUBLE_EQ(a.Sigma(), all.Sigma());
}

TEST(SpcCapability, CpkIsTheNearerLimitOverThreeSigma) {
  struct Case {
    const char* name;
    std::vector<double> xs;
    double lower, upper;
    bool known;
    double cpk;
  };
  // The distance from the mean to the nearer limit is divided by 3 s. With mean 0.4 and s = 0.2
  // that is (1 - 0.4) / 0.6 = 1. When s is 0 or can't be had, the function returns false and sets
  // the index to 0.
  const Case cases[] = {
      {"centred, s = 0.2", {-0.2, 0, 0.2}, -1, 1, true, 1.0 / 0.6},
      {"mean 0.4 nearer the upper limit", {0.2, 0.4, 0.6}, -1, 1, true, 0.6 / 0.6},
      {"mean -0.4 nearer the lower limit", {-0.2, -0.4, -0.6}, -1, 1, true, 0.6 / 0.6},
      {"mean beyond the limit is negative", {1.1, 1.3, 1.5}, -1, 1, true, (1 - 1.3) / 0.6},
      {"asymmetric limits: 3 - 1 nearer than 1 + 4", {0, 1, 2}, -4, 3, true, 2.0 / 3.0},
      {"one figure", {0.5}, -1, 1, false, 0},
      {"no spread", {0.5, 0.5}, -1, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A value no case expects, so a call that leaves the output unwritten fails, also where the
    // index is unknown.
    double cpk = -99;
    EXPECT_EQ(CapabilityIndex(Of(c.xs), c.lower, c.upper, cpk), c.known);
    EXPECT_NEAR(cpk, c.cpk, 1e-9);
  }
}

TEST(SpcCapability, CpuLooksAtTheUpperLimitOnly) {
  double cpu = -99;
  ASSERT_TRUE(UpperCapabilityIndex(Of({0.2, 0.4, 0.6}), 1.0, cpu));
  EXPECT_NEAR(cpu, 1.0, 1e-9);
  // Far below the limit is capable however far: no lower limit pulls it down.
  ASSERT_TRUE(UpperCapabilityIndex(Of({-5.2, -5.0, -4.8}), 1.0, cpu));
  EXPECT_NEAR(cpu, 6.0 / 0.6, 1e-9);
  EXPECT_FALSE(UpperCapabilityIndex(Of({0.3}), 1.0, cpu));
  // The failed call has to overwrite the 10 left by the call before it.
  EXPECT_EQ(cpu, 0);
}

TEST(SpcControlChart, XBarLimitsFromThePooledWithinDaySigma) {
  // Day 1: {1, 3} (s² = 2, 1 degree of freedom); day 2: {2, 4, 6} (s² = 4, 2 degrees); day 3: {5}
  // (no spread of its own). Pooled σ² = (2 + 8) / 3; centre = (1+3+2+4+6+5) / 6.
  const ControlChart chart = XBarChart({Of({1, 3}), Of({2, 4, 6}), Of({5})});
  const double sigma = std::sqrt(10.0 / 3.0);
  // The centre weighs each figure equally: 21 / 6 = 3.5, while the mean of the three day means
  // would be 3.67.
  EXPECT_NEAR(chart.Centre, 21.0 / 6.0, 1e-12);
  ASSERT_TRUE(chart.SigmaKnown);
  EXPECT_NEAR(chart.Sigma, sigma, 1e-12);
  ASSERT_EQ(chart.Points.size(), 3u);
  const double means[] = {2.0, 4.0, 5.0};
  const double sizes[] = {2, 3, 1};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(chart.Points[i].Mean, means[i], 1e-12);
    ASSERT_TRUE(chart.Points[i].LimitsKnown);
    // The limits depend on the size of the day: with sigma 1.826 they lie 3.87 from the centre for
    // two figures and 5.48 for one. Day 3 has no spread of its own but still gets limits from the
    // pooled sigma.
    EXPECT_NEAR(chart.Points[i].Lower, 21.0 / 6.0 - 3 * sigma / std::sqrt(sizes[i]), 1e-12);
    EXPECT_NEAR(chart.Points[i].Upper, 21.0 / 6.0 + 3 * sigma / std::sqrt(sizes[i]), 1e-12);
  }
}

TEST(SpcControlChart, NoLimitsWithoutAWithinDaySpread) {
  // One test a day: the days give no spread within a day, so no limits can be drawn.
  const ControlChart chart = XBarChart({Of({1}), Of({2}), Of({4})});
  // The centre needs no spread and is still given; only sigma and the limits are marked unknown.
  EXPECT_FALSE(chart.SigmaKnown);
  EXPECT_NEAR(chart.Centre, 7.0 / 3.0, 1e-12);
  for (const ControlPoint& p : chart.Points) EXPECT_FALSE(p.LimitsKnown);
  EXPECT_TRUE(XBarChart({}).Points.empty());
}

TEST(SpcToleranceBins, TenthsOfTheToleranceFromMinusTwoToTwo) {
  struct Case {
    double units;
    int bin;
  };
  // A bin holds its lower edge and rounds down, not toward zero: -0.05 falls in -1 and -1.01 in
  // -11. Bins -20 to 19 cover -2 up to but not including 2; values outside go to -21 or 20,
  // infinities included. NaN is counted in 20.
  const Case cases[] = {
      {0.0, 0},
      {0.05, 0},
      {0.1, 1},
      {0.99, 9},
      {1.0, 10},  // on the tolerance: the bin from it
      {-0.05, -1},
      {-0.1, -1},
      {-1.0, -10},
      {-1.01, -11},
      {1.999, 19},
      {-2.0, -20},
      {-2.0001, -21},
      {-50, -21},
      {2.0, 20},
      {7.5, 20},
      {std::numeric_limits<double>::infinity(), 20},
      {-std::numeric_limits<double>::infinity(), -21},
      {std::numeric_limits<double>::quiet_NaN(), 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    EXPECT_EQ(ToleranceBin(c.units), c.bin);
  }
  EXPECT_EQ(kToleranceBinBelow, -21);
  EXPECT_EQ(kToleranceBinAbove, 20);
  // The edge of a bin is its lower one, a tenth of its number.
  EXPECT_DOUBLE_EQ(ToleranceBinEdge(-20), -2.0);
  EXPECT_DOUBLE_EQ(ToleranceBinEdge(10), 1.0);
}

}  // namespace
