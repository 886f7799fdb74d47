// Where the menu's pieces stand on the 80x25 grid: the box and its shadow, the password prompt and its
// dots. The paint and the prompt read this one table; the tests that compute a place do too, while the
// screen tables they compare with spell the rows out, so that a change here shows there.
#pragma once

#include <string_view>

namespace menu {

struct MenuLayout {
  int box_top = 10;   // the box's top line; entry n is on row box_top + n
  int box_left = 28;  // the box's left line; the entries start one column to the right
  int item_count = 3;
  int inner_width = 20;  // the width of an entry, between the box's lines
  int prompt_row = 18;
  std::string_view prompt = "PASSWORD :";
  int most_dots = 8;

  constexpr int ItemRow(int item) const { return box_top + item; }
  constexpr int ItemColumn() const { return box_left + 1; }
  constexpr int BoxBottom() const { return box_top + item_count + 1; }
  constexpr int BoxRight() const { return box_left + inner_width + 1; }
  // One column right of the box, from the first entry's row to the bottom line, and one row below
  // the box from the first entry's column to the shadow's column.
  constexpr int ShadowColumn() const { return BoxRight() + 1; }
  constexpr int ShadowRow() const { return BoxBottom() + 1; }
  constexpr int ShadowWidth() const { return ShadowColumn() - ItemColumn() + 1; }
  // The prompt stands under the shadow's column; the dot for a typed password of n bytes stands in
  // column PromptColumn() + prompt length + n.
  constexpr int PromptColumn() const { return ShadowColumn(); }
  constexpr int DotColumn(int typed_bytes) const {
    return PromptColumn() + static_cast<int>(prompt.size()) + typed_bytes + 1;
  }
};

inline constexpr MenuLayout kMenuLayout{};

static_assert(kMenuLayout.ShadowColumn() == 50 && kMenuLayout.ShadowRow() == 15 && kMenuLayout.ShadowWidth() == 22);
static_assert(kMenuLayout.PromptColumn() == 50 && kMenuLayout.DotColumn(1) == 62);

}  // namespace menu
