// The end screen's start and its pass: the only calls it makes on the text screen.
#include "endscreen/end_screen.h"

namespace endscreen {

namespace {

constexpr int kColourRange = 16;  // 1-16
constexpr int kCodeRange = 223;   // 1-223, shifted past the blank to 33-255
constexpr int kCodeOffset = 32;
constexpr int kColumnRange = console::kColumns;
// Rows 24 and 25 stay blank: the line end after row 23 lands on row 24 and never scrolls.
constexpr int kRowRange = 23;
constexpr int kBackground = 0;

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
  // A one-character text fits the string's small buffer: no allocation per pass.
  screen.Print(console::CharText(pass.code), true);
  return pass;
}

}  // namespace endscreen
