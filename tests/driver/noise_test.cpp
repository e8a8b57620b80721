// The fixture's noise: gaussian, of the scenario's deviation, repeating exactly with a seed.
#include <cmath>
#include <vector>

#include "platform/driver/simulated/gaussian_noise.h"
#include "sim_fixture.h"

namespace {

// The generator is tested on its own first, for its distribution and for repeating with a seed,
// and then through scans of a simulated board. The board tests install a scenario with a given
// deviation and seed, open the device and collect readings. Because the sequence depends on the
// seed and on how many samples were drawn before, comparisons start from a fresh install or a
// restart of the noise.
TEST(GaussianNoise, HasMeanZeroUnitDeviationAndGaussianTails) {
  GaussianNoise noise(12345);
  // The mean of 200000 samples strays by about 1 / sqrt(200000) = 0.0022, so the tolerance of 0.01
  // is more than four times that. The fixed seed makes the outcome repeatable.
  const int n = 200000;
  double sum = 0, sum2 = 0;
  int beyond_two = 0;
  for (int i = 0; i < n; ++i) {
    double x = noise.Next();
    ASSERT_TRUE(std::isfinite(x));
    sum += x;
    sum2 += x * x;
    if (std::fabs(x) > 2.0) ++beyond_two;
  }
  double mean = sum / n;
  double deviation = std::sqrt(sum2 / n - mean * mean);
  EXPECT_NEAR(mean, 0.0, 0.01);
  EXPECT_NEAR(deviation, 1.0, 0.01);
  // A normal distribution puts 4.55 % of its samples beyond two deviations.
  EXPECT_NEAR(static_cast<double>(beyond_two) / n, 0.0455, 0.003);
}

TEST(GaussianNoise, SameSeedSameSequenceOtherSeedOtherSequence) {
  GaussianNoise a(7), b(7), c(8);
  bool differs = false;
  for (int i = 0; i < 1000; ++i) {
    double x = a.Next();
    ASSERT_EQ(x, b.Next()) << i;
    if (x != c.Next()) differs = true;
  }
  EXPECT_TRUE(differs);
}

std::vector<float> Scans(SimBoardTest& t, int count) {
  std::vector<float> out;
  for (int i = 0; i < count; ++i) {
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns a
    // vector.
    EXPECT_EQ(t.ReadVolts(), 0);
    out.insert(out.end(), t.volts.begin(), t.volts.end());
  }
  return out;
}

using NoiseTest = SimBoardTest;

TEST_F(NoiseTest, ScenarioRepeatsExactlyWithItsSeed) {
  SimScenario s = DefaultSimScenario();
  s.Devices[0].Noise = 0.01;
  s.Devices[0].Seed = 99;
  Install(s);
  ASSERT_EQ(Open(), 0);
  std::vector<float> first = Scans(*this, 20);

  Install(s);
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(Scans(*this, 20), first);

  // Rewinds the noise on the installed board; the device stays open, so no Open() is needed here.
  board->RestartNoise();
  EXPECT_EQ(Scans(*this, 20), first);

  s.Devices[0].Seed = 100;
  Install(s);
  ASSERT_EQ(Open(), 0);
  EXPECT_NE(Scans(*this, 20), first);
}

TEST_F(NoiseTest, ReadingsSpreadWithTheScenarioDeviationAroundTheFixtureVoltage) {
  SimScenario s = DefaultSimScenario();
  s.Devices[0].Noise = 0.02;  // about eight code steps of ±5 V
  Install(s);
  ASSERT_EQ(Open(), 0);
  const int n = 4000;
  double sum = 0, sum2 = 0;
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(ReadVolts(), 0);
    sum += volts[10];
    sum2 += static_cast<double>(volts[10]) * volts[10];
  }
  double mean = sum / n;
  double deviation = std::sqrt(sum2 / n - mean * mean);
  // Channel 10 carries 1.65 V. Rounding to steps of 2.44 mV adds about 0.7 mV of spread, which
  // hardly shows beside 20 mV.
  EXPECT_NEAR(mean, 0.15 * 11, 0.002);
  EXPECT_NEAR(deviation, 0.02, 0.002);
}

TEST_F(NoiseTest, CodeReadIsAFreshConversion) {
  SimScenario s = DefaultSimScenario();
  s.Devices[0].Noise = 0.05;
  Install(s);
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(ReadVolts(), 0);
  ASSERT_EQ(ReadCodes(), 0);
  int same = 0;
  for (int ch = 0; ch < 32; ++ch) {
    // Turns the voltage back into the code it came from. If codes were taken from the stored scan,
    // all 32 would match; independent conversions agree on less than one channel on average.
    if (std::lround((volts[ch] + 5.0) / 10.0 * 4095) == codes[ch]) ++same;
  }
  // With 20 code steps of noise the two conversions rarely agree on a channel.
  EXPECT_LT(same, 8);
}

}  // namespace
