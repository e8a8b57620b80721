/*
 * Checks Beep along both of its paths: a handler set with SetBeepHandler, which receives the tone
 * in place of a device, and an ALSA device named by the KIVMAR_BEEP_DEVICE variable. For the tone
 * tests that device is ALSA's file plugin, so the sound lands in a WAV file that ReadWav parses
 * and ZeroCrossings checks for pitch. The handler and the variable are shared by the whole
 * process, so the BeepDevice fixture clears the one before each test and restores the other after
 * it.
 */
#include "platform/os/beep.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::steady_clock;

long MillisecondsSince(Clock::time_point start) {
  // The cast drops fractions, so a result of 150 means that at least 150 full milliseconds have
  // passed.
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Points the tone at another ALSA device for the test's lifetime.
class BeepDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    // A handler left over from another test would take the tone before it reached the device.
    SetBeepHandler({});
    // Copied into a string, since a later setenv may invalidate the pointer from getenv. An empty
    // optional records that the variable was not set.
    if (const char* old = std::getenv("KIVMAR_BEEP_DEVICE")) saved_ = old;
  }
  void TearDown() override {
    if (saved_) {
      setenv("KIVMAR_BEEP_DEVICE", saved_->c_str(), 1);
    } else {
      unsetenv("KIVMAR_BEEP_DEVICE");
    }
    if (!wav_.empty()) std::filesystem::remove(wav_);
  }
  void UseDevice(const std::string& name) { setenv("KIVMAR_BEEP_DEVICE", name.c_str(), 1); }
  std::string UseWavFile() {
    // The process id keeps test processes running side by side from sharing a file.
    wav_ = (std::filesystem::temp_directory_path() / ("kivmar_beep_" + std::to_string(getpid()) + ".wav"))
               .string();
    // A file left by an earlier run must go, because one test takes the file's absence as proof
    // that nothing was played.
    std::filesystem::remove(wav_);
    UseDevice("file:FILE=" + wav_ + ",FORMAT=wav");
    return wav_;
  }

  std::optional<std::string> saved_;
  std::string wav_;
};

struct Wav {
  unsigned channels = 0;
  unsigned rate = 0;
  unsigned bits = 0;
  std::vector<int16_t> samples;
};

uint32_t Le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  // Starts at the last byte, so the first one ends up lowest: 44 AC 00 00 gives 0xAC44, which is
  // 44100. The cast stops bytes above 0x7F from being sign-extended. The caller makes sure that
  // four bytes are there.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}

// Reads the chunks of a RIFF/WAVE file. The data chunk is taken up to the end of the file
// when its stated size runs past it.
std::optional<Wav> ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0) return std::nullopt;
  Wav wav;
  for (size_t at = 12; at + 8 <= s.size();) {
    const std::string id = s.substr(at, 4);
    const size_t size = Le32(s, at + 4);
    const size_t body = at + 8;
    if (id == "fmt " && body + 16 <= s.size()) {
      wav.channels = static_cast<uint8_t>(s[body + 2]) | static_cast<uint8_t>(s[body + 3]) << 8;
      wav.rate = Le32(s, body + 4);
      wav.bits = static_cast<uint8_t>(s[body + 14]) | static_cast<uint8_t>(s[body + 15]) << 8;
    } else if (id == "data") {
      // The loop condition keeps body within the file, so the subtraction cannot wrap. Rounding
      // down to whole samples turns a stated size of 9 with 7 bytes left into 6 bytes, 3 samples.
      const size_t bytes = std::min(size, s.size() - body) / 2 * 2;
      wav.samples.resize(bytes / 2);
      std::memcpy(wav.samples.data(), s.data() + body, bytes);
      return wav;
    }
    // RIFF pads chunks to an even length: a chunk of size 5 takes up 6 bytes.
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

// Sign changes, samples at zero skipped: a sine of f Hz over t seconds has 2 f t of them.
int ZeroCrossings(const std::vector<int16_t>& samples) {
  int crossings = 0;
  int last_sign = 0;
  for (int16_t s : samples) {
    const int sign = (s > 0) - (s < 0);
    // Skipping zeros without touching last_sign counts 5, 0, -3 as one crossing and 5, 0, 4 as
    // none.
    if (sign == 0) continue;
    if (last_sign != 0 && sign != last_sign) ++crossings;
    last_sign = sign;
  }
  return crossings;
}

TEST(BeepHandlerTest, RecorderGetsTheToneAndReturnsAtOnce) {
  std::vector<std::pair<unsigned, unsigned>> heard;
  SetBeepHandler([&](unsigned hz, unsigned ms) { heard.emplace_back(hz, ms); });
  const auto start = Clock::now();
  Beep(1000, 5000);
  Beep(3000, 20);
  // The two tones would last 5020 ms if they were waited for.
  EXPECT_LT(MillisecondsSince(start), 1000);
  // The handler refers to the local heard, so it has to go before the test returns.
  SetBeepHandler({});
  EXPECT_EQ(heard, (std::vector<std::pair<unsigned, unsigned>>{{1000, 5000}, {3000, 20}}));
}

TEST_F(BeepDevice, WithoutDeviceWaitsSilentlyForTheToneLength) {
  UseDevice("kivmar_no_such_device");
  const auto start = Clock::now();
  Beep(440, 150);
  const long took = MillisecondsSince(start);
  EXPECT_GE(took, 150);
  EXPECT_LT(took, 2000);
}

struct ToneCase {
  const char* name;
  unsigned hz;
  unsigned ms;
};

class BeepTone : public BeepDevice, public ::testing::WithParamInterface<ToneCase> {};

TEST_P(BeepTone, WritesASineOfThePitchAndLength) {
  const ToneCase& c = GetParam();
  const std::string path = UseWavFile();
  Beep(c.hz, c.ms);
  const auto wav = ReadWav(path);
  if (!wav) GTEST_SKIP() << "the ALSA file device is not available here";

  EXPECT_EQ(wav->channels, 1u);
  EXPECT_EQ(wav->bits, 16u);
  ASSERT_EQ(wav->rate, 44100u);
  // For the 300 ms case this is 44100 * 300 / 1000 = 13230 samples.
  EXPECT_EQ(wav->samples.size(), 44100u * c.ms / 1000);
  // 440 Hz over 300 ms gives 2 * 440 * 300 / 1000 = 264 crossings; the tolerance of 2 allows for
  // the ends of the tone.
  const int expected_crossings = static_cast<int>(2 * c.hz * c.ms / 1000);
  EXPECT_NEAR(ZeroCrossings(wav->samples), expected_crossings, 2);

  // Loud in the middle, faded in and out at the ends so the speaker does not click.
  ASSERT_FALSE(wav->samples.empty());
  int peak = 0;
  for (int16_t s : wav->samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  // Silence would pass the two fade checks below, so the peak must show that there is a tone.
  EXPECT_GT(peak, 8000);
  EXPECT_LT(std::abs(wav->samples.front()), 200);
  EXPECT_LT(std::abs(wav->samples.back()), 200);
}

INSTANTIATE_TEST_SUITE_P(Tones, BeepTone,
                         ::testing::Values(ToneCase{"A440_300ms", 440, 300},
                                           ToneCase{"Hz1000_200ms", 1000, 200},
                                           ToneCase{"Hz2500_100ms", 2500, 100},
                                           ToneCase{"Hz4000_50ms", 4000, 50}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BeepDevice, PitchBelowTheSpeakerRangePlaysNothingButTakesItsTime) {
  const std::string path = UseWavFile();
  const auto start = Clock::now();
  Beep(20, 100);
  EXPECT_GE(MillisecondsSince(start), 100);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
