// The end screen's loop: passes while they draw something new, a wait while they would only repeat.
#pragma once

#include <cstdint>
#include <optional>

#include "console/text_screen.h"
#include "endscreen/clock_reading.h"
#include "endscreen/end_screen.h"
#include "endscreen/random_generator.h"

namespace endscreen {

// What the loop asks of its console between turns.
class Waiter {
 public:
  Waiter() = default;
  virtual ~Waiter() = default;
  Waiter(const Waiter&) = delete;
  Waiter& operator=(const Waiter&) = delete;
  Waiter(Waiter&&) = delete;
  Waiter& operator=(Waiter&&) = delete;

  // Sleeps until the clock reaches a hundredth since midnight, or until a signal needs dealing with.
  virtual void WaitUntil(int hundredths) = 0;
  // Deals with what the console has pending (a new size, a continue): once a reading, so that a loop
  // that a slow terminal keeps from ever waiting still does.
  virtual void Service() = 0;
};

// The passes on one reseed come back after this many: the state's low byte, which the reseed keeps,
// runs through a single cycle of 256 steps, four steps a pass. No cycle writes a cell twice, so the
// passes after it would write every cell as it already is.
inline constexpr int kPassesPerReseed = 64;

class PassLoop {
 public:
  // Starts the end screen.
  explicit PassLoop(console::TextScreen& screen);

  // The pass on this reading; or none when the reading reseeds as the last kPassesPerReseed passes
  // did, since the next pass would draw the first of them again and so would every one after it.
  // A reseed's passes are shown together, as a loop without pause shows them within a fraction of a
  // hundredth: at the turn that makes none, or at a turn on another reseed that comes first.
  std::optional<PassResult> Turn(float reading);

  const RandomGenerator& generator() const { return generator_; }

 private:
  console::TextScreen& screen_;
  RandomGenerator generator_;
  std::optional<uint32_t> fold_;  // the reseed the passes were counted for
  int passes_ = 0;
};

// The loop for ever: the clock read once, then the passes on that reading or on the reseed a wait went
// past (ReadingSchedule), and once a reseed has its passes and the clock is still on it, a wait.
[[noreturn]] void RunEndScreen(console::TextScreen& screen, Clock& clock, Waiter& waiter);

}  // namespace endscreen
