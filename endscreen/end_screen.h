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

// Reseed from a clock reading's fold (ReseedFold), draw colour, character, column and row, and print
// the character there.
PassResult RunPass(console::TextScreen& screen, RandomGenerator& generator, uint32_t fold);
PassResult RunPass(console::TextScreen& screen, RandomGenerator& generator, double reading) = delete;

}  // namespace endscreen
