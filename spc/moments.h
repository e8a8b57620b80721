// A figure's count, sum and sum of squares: what the archive keeps of it, and all that its mean
// and spread need.
#pragma once

#include <cstdint>

struct Moments {
  int64_t Count = 0;
  double Sum = 0, Squares = 0;

  void Add(double x) {
    ++Count;
    Sum += x;
    Squares += x * x;
  }
  Moments& operator+=(const Moments& other) {
    Count += other.Count;
    Sum += other.Sum;
    Squares += other.Squares;
    return *this;
  }
  double Mean() const { return Count > 0 ? Sum / static_cast<double>(Count) : 0.0; }
  // Σ(x − x̄)², never below zero (rounding of nearly equal figures).
  double Deviations() const;
  // The sample standard deviation, with n − 1; 0 below two figures.
  double Sigma() const;
};

// The pooled within-group standard deviation √(Σ_g (n_g − 1)·s_g² / Σ_g (n_g − 1)); false when the
// groups give no degree of freedom (no group of two figures).
bool PooledSigma(const Moments* groups, int count, double& sigma);
