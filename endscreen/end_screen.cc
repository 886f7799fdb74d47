// The end screen's start, and the one-character texts its passes print.
#include "endscreen/end_screen.h"

#include <array>

namespace endscreen {

const console::Text& OneCharacterText(int code) {
  static const std::array<console::Text, 256> texts = [] {
    std::array<console::Text, 256> made;
    for (std::size_t c = 0; c < made.size(); ++c) made[c] = console::CharText(static_cast<int>(c));
    return made;
  }();
  return texts[static_cast<std::size_t>(code)];
}

void StartEndScreen(console::TextScreen& screen) {
  // No SetColour first: the screen starts at 7 on 0, the colours the blank screen is cleared in.
  screen.Clear();
  screen.SelectTextMode();
}

}  // namespace endscreen
