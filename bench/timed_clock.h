// The end screen's clock for speed runs: counts the passes and ends the process after a set time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "endscreen/clock_reading.h"
#include "endscreen/local_clock.h"

namespace bench {

// Each pass reads the clock once, so the calls of Now() are the passes. The end screen never
// returns, so the count is printed to standard error and the process ends from here.
class TimedClock : public endscreen::Clock {
 public:
  explicit TimedClock(double seconds) : seconds_(seconds) {}

  endscreen::TimeOfDay Now() override {
    // Timed from the first pass, so that start-up (the cursor query) is not counted.
    if (passes_ == 0) start_ = Monotonic();
    // The time limit is looked at rarely, so that it costs next to nothing per pass.
    if ((++passes_ & kCheckEvery) == 0) {
      const double elapsed = Monotonic() - start_;
      if (elapsed >= seconds_) {
        std::fprintf(stderr, "passes %llu\nseconds %.6f\n", static_cast<unsigned long long>(passes_ - 1), elapsed);
        std::fflush(stderr);
        std::_Exit(0);
      }
    }
    return clock_.Now();
  }

 private:
  static constexpr uint64_t kCheckEvery = 1023;

  static double Monotonic() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  }

  endscreen::LocalClock clock_;
  double seconds_;
  double start_ = 0;
  uint64_t passes_ = 0;
};

// The run time in seconds from the first argument, or `fallback`.
inline double SecondsArgument(int argc, char** argv, double fallback) {
  return argc > 1 ? std::strtod(argv[1], nullptr) : fallback;
}

}  // namespace bench
