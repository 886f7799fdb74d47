// The end screen's start and its pass: the only calls it makes on the text screen.
#include "endscreen/end_screen.h"

#include <array>

namespace endscreen {

namespace {

constexpr int kColourRange = 16;  // 1-16
constexpr int kCodeRange = 223;   // 1-223, shifted past the blank to 33-255
constexpr int kCodeOffset = 32;
constexpr int kColumnRange = console::kColumns;
// Rows 24 and 25 stay blank: the line end after row 23 lands on row 24 and never scrolls.
constexpr int kRowRange = 23;
constexpr int kBackground = 0;

// The one-character texts, each made by CharText once, so that a pass builds no string of its own.
const console::Text& OneCharacterText(int code) {
  static const std::array<console::Text, 256> texts = [] {
    std::array<console::Text, 256> made;
    for (std::size_t c = 0; c < made.size(); ++c) made[c] = console::CharText(static_cast<int>(c));
    return made;
  }();
  return texts[static_cast<std::size_t>(code)];
}

}  // namespace

void StartEndScreen(console::TextScreen& screen) {
  // No SetColour first: the screen starts at 7 on 0, the colours the blank screen is cleared in.
  screen.Clear();
  screen.SelectTextMode();
}

PassResult RunPass(console::TextScreen& screen, RandomGenerator& generator, uint32_t fold) {
  generator.Reseed(fold);
  PassResult pass;
  pass.colour = generator.NextDraw(kColourRange);
  pass.code = generator.NextDraw(kCodeRange) + kCodeOffset;
  pass.column = generator.NextDraw(kColumnRange);
  pass.row = generator.NextDraw(kRowRange);
  screen.Locate(pass.row, pass.column);
  screen.SetColour(pass.colour, kBackground);
  screen.Print(OneCharacterText(pass.code), true);
  return pass;
}

}  // namespace endscreen
