// The end screen's start and its pass: a random character in a random colour over rows 1-23.
#pragma once

#include "console/text_screen.h"
#include "endscreen/random_generator.h"

namespace endscreen {

// What one pass drew, in the order of the draws after the reseed.
struct PassResult {
  int colour = 0;  // 1-16, 16 is black blinking
  int code = 0;    // 33-255
  int column = 0;  // 1-80
  int row = 0;     // 1-23
  friend bool operator==(const PassResult&, const PassResult&) = default;
};

// Clear with the colours the screen starts with (7 on 0), then select the text mode.
void StartEndScreen(console::TextScreen& screen);

// The text of one character, each made once, so that a pass builds no string of its own.
const console::Text& OneCharacterText(int code);

// Reseed from a clock reading's fold (ReseedFold), draw colour, character, column and row, and print
// the character there. Inline: the loop makes thousands a second.
inline PassResult RunPass(console::TextScreen& screen, RandomGenerator& generator, uint32_t fold) {
  constexpr int kColourRange = 16;  // 1-16
  constexpr int kCodeRange = 223;   // 1-223, shifted past the blank to 33-255
  constexpr int kCodeOffset = 32;
  constexpr int kColumnRange = console::kColumns;
  // Rows 24 and 25 stay blank: the line end after row 23 lands on row 24 and never scrolls.
  constexpr int kRowRange = 23;
  constexpr int kBackground = 0;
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
PassResult RunPass(console::TextScreen& screen, RandomGenerator& generator, double reading) = delete;

}  // namespace endscreen
