// The settings a command can leave behind, as a table of stty's names.
#include "console/host/posix/settings_changes.h"

#include <array>

namespace console {

namespace {

// Compares two termios values and names what differs, in the tables' order: flags first, then
// control characters. Each flag entry says which of the flag words holds it, and WordOf picks that
// word from both values, so another flag in these words needs only a table entry.
enum class Word { kInput, kOutput, kControl, kLocal };

struct Flag {
  Word word;
  tcflag_t mask;
  std::string_view on;   // stty's name
  std::string_view off;  // the same with a minus
};

// A mask must be a single bit: with a wider field such as CSIZE, a change from CS7 to CS8 leaves
// both values nonzero and would be named by `on`, whichever way it went.
constexpr std::array kFlags = {
    Flag{Word::kLocal, ECHO, "echo", "-echo"},         Flag{Word::kLocal, ICANON, "icanon", "-icanon"},
    Flag{Word::kLocal, ISIG, "isig", "-isig"},         Flag{Word::kLocal, IEXTEN, "iexten", "-iexten"},
    Flag{Word::kLocal, ECHOE, "echoe", "-echoe"},      Flag{Word::kLocal, ECHOK, "echok", "-echok"},
    Flag{Word::kLocal, ECHONL, "echonl", "-echonl"},   Flag{Word::kLocal, ECHOCTL, "echoctl", "-echoctl"},
    Flag{Word::kLocal, TOSTOP, "tostop", "-tostop"},   Flag{Word::kLocal, NOFLSH, "noflsh", "-noflsh"},
    Flag{Word::kInput, ICRNL, "icrnl", "-icrnl"},      Flag{Word::kInput, INLCR, "inlcr", "-inlcr"},
    Flag{Word::kInput, IGNCR, "igncr", "-igncr"},      Flag{Word::kInput, IXON, "ixon", "-ixon"},
    Flag{Word::kInput, IXOFF, "ixoff", "-ixoff"},      Flag{Word::kInput, IXANY, "ixany", "-ixany"},
    Flag{Word::kInput, ISTRIP, "istrip", "-istrip"},   Flag{Word::kInput, BRKINT, "brkint", "-brkint"},
    Flag{Word::kInput, IGNBRK, "ignbrk", "-ignbrk"},   Flag{Word::kInput, IUTF8, "iutf8", "-iutf8"},
    Flag{Word::kOutput, OPOST, "opost", "-opost"},     Flag{Word::kOutput, ONLCR, "onlcr", "-onlcr"},
    Flag{Word::kControl, PARENB, "parenb", "-parenb"},
};

struct ControlCharacter {
  std::size_t index;
  std::string_view name;
};

constexpr std::array kControlCharacters = {
    ControlCharacter{VINTR, "intr"}, ControlCharacter{VQUIT, "quit"}, ControlCharacter{VERASE, "erase"},
    ControlCharacter{VKILL, "kill"}, ControlCharacter{VEOF, "eof"},   ControlCharacter{VSTART, "start"},
    ControlCharacter{VSTOP, "stop"}, ControlCharacter{VSUSP, "susp"}, ControlCharacter{VMIN, "min"},
    ControlCharacter{VTIME, "time"},
};

tcflag_t WordOf(const termios& settings, Word word) {
  switch (word) {
    case Word::kInput:
      return settings.c_iflag;
    case Word::kOutput:
      return settings.c_oflag;
    case Word::kControl:
      return settings.c_cflag;
    case Word::kLocal:
      return settings.c_lflag;
  }
  return 0;
}

}  // namespace

std::vector<std::string_view> SettingsChanged(const termios& handed_over, const termios& found) {
  // The views point at the tables' string literals, so they stay valid after the return.
  std::vector<std::string_view> changed;
  for (const Flag& flag : kFlags) {
    const tcflag_t was = WordOf(handed_over, flag.word) & flag.mask;
    const tcflag_t is = WordOf(found, flag.word) & flag.mask;
    // ECHO set before and clear now gives was = ECHO and is = 0, so "-echo" is added; equal values
    // add nothing.
    if (was != is) changed.push_back(is != 0 ? flag.on : flag.off);
  }
  for (const ControlCharacter& c : kControlCharacters) {
    // VMIN and VTIME are numbers kept in the same array: VMIN going from 1 to 0 adds "min",
    // without the value.
    if (handed_over.c_cc[c.index] != found.c_cc[c.index]) changed.push_back(c.name);
  }
  return changed;
}

}  // namespace console
