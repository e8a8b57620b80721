#include "platform/os/beep.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifdef KIVMAR_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace {

constexpr unsigned SAMPLE_RATE = 44100;
constexpr unsigned FADE_MS = 5;              // ramps at both ends keep the speaker from clicking
constexpr double AMPLITUDE = 0.5 * 32767.0;  // half scale: loud enough, never clipped
constexpr unsigned LOWEST_HZ = 37;           // the range the PC speaker call accepts
constexpr unsigned HIGHEST_HZ = 32767;

BeepHandler& InstalledHandler() {
  static BeepHandler handler;
  return handler;
}

void SilentWait(unsigned duration_ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(duration_ms));
}

// One tone as mono 16-bit samples. Pitches the sample rate cannot carry stay silent
// instead of folding back to a wrong, audible pitch.
std::vector<int16_t> ToneSamples(unsigned frequency_hz, unsigned duration_ms) {
  const size_t count = static_cast<size_t>(SAMPLE_RATE) * duration_ms / 1000;
  std::vector<int16_t> samples(count, 0);
  if (2 * frequency_hz >= SAMPLE_RATE) return samples;
  const size_t fade = std::min(count / 2, static_cast<size_t>(SAMPLE_RATE) * FADE_MS / 1000);
  const double step = 2.0 * std::numbers::pi * frequency_hz / SAMPLE_RATE;
  for (size_t i = 0; i < count; ++i) {
    double gain = 1.0;
    if (fade > 0 && i < fade) gain = static_cast<double>(i) / fade;
    if (fade > 0 && count - 1 - i < fade) gain = std::min(gain, static_cast<double>(count - 1 - i) / fade);
    samples[i] =
        static_cast<int16_t>(std::lround(AMPLITUDE * gain * std::sin(step * static_cast<double>(i))));
  }
  return samples;
}

#ifdef KIVMAR_HAVE_ALSA

// ALSA reports a missing sound card on stderr by itself; the silent wait says enough.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

std::string DeviceName() {
  const char* name = std::getenv("KIVMAR_BEEP_DEVICE");
  return name && *name ? name : "default";
}

// Plays the samples and returns once the device has played them all; false when the
// device cannot be opened or set up.
bool PlaySamples(const std::vector<int16_t>& samples) {
  snd_lib_error_set_handler(&QuietAlsaError);
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, DeviceName().c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) return false;
  constexpr unsigned LATENCY_US = 50000;
  if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, SAMPLE_RATE, 1,
                         LATENCY_US) < 0) {
    snd_pcm_close(pcm);
    return false;
  }
  size_t done = 0;
  while (done < samples.size()) {
    snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples.data() + done, samples.size() - done);
    if (written < 0) written = snd_pcm_recover(pcm, static_cast<int>(written), 1);
    if (written < 0) break;  // the device gave up: what was played stays played
    done += static_cast<size_t>(written);
  }
  snd_pcm_drain(pcm);  // without it closing cuts off the tail of the tone
  snd_pcm_close(pcm);
  return true;
}

#else

bool PlaySamples(const std::vector<int16_t>&) {
  return false;
}

#endif

}  // namespace

void SetBeepHandler(BeepHandler handler) {
  InstalledHandler() = std::move(handler);
}

void Beep(unsigned frequency_hz, unsigned duration_ms) {
  if (const BeepHandler& handler = InstalledHandler()) {
    handler(frequency_hz, duration_ms);
    return;
  }
  if (duration_ms == 0) return;
  if (frequency_hz < LOWEST_HZ || frequency_hz > HIGHEST_HZ ||
      !PlaySamples(ToneSamples(frequency_hz, duration_ms))) {
    SilentWait(duration_ms);
  }
}
