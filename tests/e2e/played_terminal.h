// What the harness's terminal does besides libvterm, so that tests can play terminals that differ from
// it: one that does not repeat, one that answers nothing, one with the kitty keyboard protocol or
// synchronized output.
#ifndef TESTS_E2E_PLAYED_TERMINAL_H_
#define TESTS_E2E_PLAYED_TERMINAL_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tests {

struct TerminalTraits {
  bool answers = true;               // false: no query is answered, not even the cursor report
  bool repeats = true;               // false: CSI n b is dropped before libvterm sees it
  bool kitty_keyboard = false;       // answers CSI ? u and keeps the flags pushed, popped and set
  bool synchronized_output = false;  // answers the query of mode 2026 and keeps the mode
};

class PlayedTerminal {
 public:
  using Sink = std::function<void(std::string_view)>;
  // `screen` gets the program's output as libvterm is to see it, `reply` the answers of this terminal.
  PlayedTerminal(TerminalTraits traits, Sink screen, Sink reply);

  // The program's output, in pieces as it comes.
  void Feed(std::string_view output);

  // The kitty keyboard flags in force (0 when nothing is pushed).
  int kitty_flags() const { return kitty_flags_.empty() ? 0 : kitty_flags_.back(); }
  // Whether mode 2026 is set, and how many frames (set, then reset) it held.
  bool holding_output() const { return holding_output_; }
  int frames() const { return frames_; }

 private:
  // A finished CSI sequence: true when this terminal took it, false when it goes on to libvterm.
  bool Take(std::string_view sequence);

  TerminalTraits traits_;
  Sink screen_;
  Sink reply_;
  std::string pending_;  // an escape sequence not finished yet
  std::vector<int> kitty_flags_;
  bool holding_output_ = false;
  int frames_ = 0;
};

}  // namespace tests

#endif  // TESTS_E2E_PLAYED_TERMINAL_H_
