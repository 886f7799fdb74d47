// The menu screen: the full paint and the selection loop with the highlight bar.
#pragma once

#include <array>

#include "console/key_source.h"
#include "console/text.h"
#include "console/text_screen.h"
#include "menu/menu_layout.h"

namespace menu {

struct MenuBox {
  int top_row = kMenuLayout.box_top;
  int left_column = kMenuLayout.box_left;
  int item_count = kMenuLayout.item_count;
  int item_foreground = 0;
  int normal_background = 7;
  int highlight_background = 11;  // shows as cyan
  int chosen_item = 0;
  int inner_width = kMenuLayout.inner_width;
  int selection = 1;
  std::array<console::Text, 4> entries;  // slot 0 stays empty
};

// The fixed lines of the screen (code page 437).
extern const console::Text kTitle;
extern const console::Text kNoticeLine;
extern const console::Text kAuthorLine;

// Paints the whole screen from nothing and returns the box with entry 1 selected.
MenuBox PaintMenu(console::TextScreen& screen);
// Moves the highlight with Up and Down until Enter; returns the chosen entry (1-3).
int SelectEntry(console::TextScreen& screen, MenuBox& box, console::KeySource& keys);

}  // namespace menu
