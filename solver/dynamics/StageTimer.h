#pragma once
// The wall time the solver's stages take, summed where they are timed.

#include <chrono>

namespace yb::dynamics {

// Adds the wall time from its making to its end to a stage's total, when the stages are timed:
// reading the clock costs a good part of a small world's step.
class StageTimer {
 public:
  StageTimer(double& total, bool on) : total_(on ? &total : nullptr) {
    if (on) start_ = std::chrono::steady_clock::now();
  }
  ~StageTimer() {
    if (total_ == nullptr) return;
    *total_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  StageTimer(const StageTimer&) = delete;
  StageTimer& operator=(const StageTimer&) = delete;

 private:
  double* total_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace yb::dynamics
