/*
 * Draws progress from the cycle count and elapsed time the caller passes in. Show keeps the last
 * redraw's time or the next tenth due, and Finish ends a bar only if one was drawn.
 */
#include "app/batch/batch_progress.h"

#include <algorithm>
#include <cstdio>

std::string TBatchProgress::sLine(int cycles, int total, std::int64_t elapsed_us) {
  // Zero or negative time gives a zero rate, not a division by zero; 250 of 1000 cycles in 2.5 s
  // leave 7.5 s.
  const double seconds = static_cast<double>(std::max<std::int64_t>(elapsed_us, 0)) / 1e6;
  const double rate = seconds > 0 ? cycles / seconds : 0.0;
  const double remaining = rate > 0 ? (total - cycles) / rate : 0.0;
  char text[160];
  std::snprintf(text, sizeof text, "цикл %d из %d, %.0f Гц, прошло %.1f с, осталось %.1f с", cycles, total,
                rate, seconds, remaining);
  return text;
}

void TBatchProgress::Show(int cycles, std::int64_t elapsed_us) {
  if (total_ <= 0) return;
  if (terminal_) {
    // A few redraws a second: the bar costs the run nothing.
    if (cycles < total_ && last_drawn_us_ >= 0 && elapsed_us - last_drawn_us_ < 200000) return;
    last_drawn_us_ = elapsed_us;
    constexpr int kWidth = 30;
    const int filled = static_cast<int>(static_cast<long long>(cycles) * kWidth / total_);
    // The erase code at the end clears what a longer earlier line left.
    err_ << "\r[" << std::string(static_cast<size_t>(std::clamp(filled, 0, kWidth)), '#')
         << std::string(static_cast<size_t>(kWidth - std::clamp(filled, 0, kWidth)), ' ') << "] "
         << sLine(cycles, total_, elapsed_us) << "\x1b[K" << std::flush;
    drawn_ = true;
    return;
  }
  // A loop, as one call may pass several tenths: a first call at 35 of 100 prints 10%, 20% and
  // 30%.
  while (next_tenth_ <= 10 &&
         static_cast<long long>(cycles) * 10 >= static_cast<long long>(next_tenth_) * total_) {
    err_ << next_tenth_ * 10 << "%: " << sLine(cycles, total_, elapsed_us) << "\n" << std::flush;
    ++next_tenth_;
  }
}

void TBatchProgress::Finish() {
  if (terminal_ && drawn_) err_ << "\n" << std::flush;
  drawn_ = false;
}
