// Painting the menu in its fixed order (later writes win) and moving the highlight.
#include "menu/menu_screen.h"

#include <string_view>

#include "console/key_table.h"

namespace menu {

using console::CharText;
using console::RepeatChar;
using console::Spaces;
using console::Text;

// Draws the menu screen back to front, then turns key presses into a choice. PaintMenu lays down
// title, background, footer and shadow before the box, because later pieces overwrite earlier ones
// and some start where the previous one left the cursor. It returns a MenuBox, which SelectEntry
// then needs: the box carries the selection from key to key, while the screen's current colours
// carry the unhighlighted look.
const Text kTitle = "Z A H L E N - Q U A R T O N - A U S W A H L M E N U    Version 1.0";
// The escape \x84 ends at the n because n is no hex digit; a following digit or letter a to f
// would be read as part of it.
const Text kNoticeLine = "Weitergabe nur unver\x84ndert und kostenlos erlaubt - Verkauf nur mit Genehmigung";
const Text kAuthorLine = "Entwickelt von der Quarton-Werkstatt - Kiosk V1.0";

namespace {

// Code page 437 box and shade characters.
constexpr int kDoubleDownRight = 201;
constexpr int kDoubleHorizontal = 205;
constexpr int kDoubleDownLeft = 187;
constexpr int kDoubleVertical = 186;
constexpr int kDoubleUpRight = 200;
constexpr int kDoubleUpLeft = 188;
constexpr int kDarkShade = 178;
constexpr int kMediumShade = 177;
constexpr int kLightDownRight = 218;
constexpr int kLightHorizontal = 196;
constexpr int kLightDownLeft = 191;
constexpr int kLightVertical = 179;
constexpr int kLightUpRight = 192;
constexpr int kLightUpLeft = 217;

const console::KeyString kCursorUp = console::KeyStringOf(console::PcKey::kUp);
const console::KeyString kCursorDown = console::KeyStringOf(console::PcKey::kDown);

// Leaves the cursor behind the text, so consecutive calls build up one row from left to right;
// WriteLine finishes it.
void Write(console::TextScreen& screen, const Text& text) { screen.Print(text, false); }
void WriteLine(console::TextScreen& screen, const Text& text) { screen.Print(text, true); }

void PaintTitleBox(console::TextScreen& screen) {
  screen.Locate(1, 1);
  screen.SetColour(0, 7);
  Write(screen, CharText(kDoubleDownRight));
  Write(screen, RepeatChar(78, kDoubleHorizontal));
  WriteLine(screen, CharText(kDoubleDownLeft));
  screen.Locate(2, 1);
  screen.SetColour(0, 7);
  Write(screen, CharText(kDoubleVertical));
  // Six blanks each side of the 66-character title and the two border characters make 80 columns,
  // so a title of another length needs new padding.
  Write(screen, Spaces(6));
  Write(screen, kTitle);
  Write(screen, Spaces(6));
  WriteLine(screen, CharText(kDoubleVertical));
  screen.Locate(3, 1);
  screen.SetColour(0, 7);
  Write(screen, CharText(kDoubleUpRight));
  Write(screen, RepeatChar(78, kDoubleHorizontal));
  WriteLine(screen, CharText(kDoubleUpLeft));
}

// Has no Locate of its own: it continues below the title box, and its 18 lines fill rows 4 to 21.
void PaintBackground(console::TextScreen& screen) {
  screen.SetColour(8, 7);
  for (int i = 0; i < 18; ++i) WriteLine(screen, RepeatChar(80, kDarkShade));
}

void PaintFooter(console::TextScreen& screen) {
  screen.SetColour(6, 7);
  // Blanks the row the background stopped at, row 22, in the footer's colours; the notice is then
  // written over it.
  WriteLine(screen, Spaces(80));
  screen.Locate(22, 1);
  WriteLine(screen, kNoticeLine);
  screen.SetColour(0, 7);
  WriteLine(screen, Spaces(80));
  screen.Locate(23, 15);
  WriteLine(screen, kAuthorLine);
}

// With the present layout this covers column 50 on rows 11 to 14, then row 15 from column 29 to
// 50, corner included.
void PaintShadow(console::TextScreen& screen) {
  screen.SetColour(8, 0);
  for (int row = kMenuLayout.ItemRow(1); row <= kMenuLayout.BoxBottom(); ++row) {
    screen.Locate(row, kMenuLayout.ShadowColumn());
    WriteLine(screen, CharText(kMediumShade));
  }
  screen.Locate(kMenuLayout.ShadowRow(), kMenuLayout.ItemColumn());
  WriteLine(screen, RepeatChar(kMenuLayout.ShadowWidth(), kMediumShade));
}

MenuBox MakeBox() {
  MenuBox box;
  box.entries[1] = "      QUARTON       ";
  box.entries[2] = "      PASSWORD      ";
  box.entries[3] = "   System beenden   ";
  // The borders take their length from entry 1, so the entries must all be equally long (20 now)
  // and match the layout's inner_width, from which the shadow is placed.
  box.inner_width = static_cast<int>(box.entries[1].size());
  return box;
}

void PaintBox(console::TextScreen& screen, const MenuBox& box) {
  screen.SetColour(box.item_foreground, box.normal_background);
  screen.Locate(box.top_row, box.left_column);
  Write(screen, CharText(kLightDownRight));
  Write(screen, RepeatChar(box.inner_width, kLightHorizontal));
  WriteLine(screen, CharText(kLightDownLeft));
  for (int i = 1; i <= box.item_count; ++i) {
    screen.Locate(box.top_row + i, box.left_column);
    Write(screen, CharText(kLightVertical));
    Write(screen, box.entries[i]);
    WriteLine(screen, CharText(kLightVertical));
  }
  screen.Locate(box.top_row + box.item_count + 1, box.left_column);
  Write(screen, CharText(kLightUpRight));
  Write(screen, RepeatChar(box.inner_width, kLightHorizontal));
  WriteLine(screen, CharText(kLightUpLeft));
}

// Puts the normal colours back at the end, because MoveHighlight relies on them to erase the bar.
void Highlight(console::TextScreen& screen, const MenuBox& box) {
  screen.SetColour(box.item_foreground, box.highlight_background);
  screen.Locate(box.top_row + box.selection, box.left_column + 1);
  WriteLine(screen, box.entries[box.selection]);
  screen.SetColour(box.item_foreground, box.normal_background);
}

void MoveHighlight(console::TextScreen& screen, MenuBox& box, int step) {
  // Rewritten in the current colours (0 on 7), which removes the highlight.
  screen.Locate(box.top_row + box.selection, box.left_column + 1);
  WriteLine(screen, box.entries[box.selection]);
  box.selection += step;
  // Wraps at both ends: from entry 1, Up gives 0 and so 3; from entry 3, Down gives 4 and so 1.
  if (box.selection < 1) box.selection = box.item_count;
  if (box.selection > box.item_count) box.selection = 1;
  Highlight(screen, box);
}

}  // namespace

MenuBox PaintMenu(console::TextScreen& screen) {
  screen.SelectTextMode();
  screen.SetColour(0, 0);
  screen.Clear();
  PaintTitleBox(screen);
  PaintBackground(screen);
  PaintFooter(screen);
  PaintShadow(screen);
  MenuBox box = MakeBox();
  PaintBox(screen, box);
  Highlight(screen, box);
  return box;
}

// Expects the normal colours to be current on entry, since the first move rewrites the old entry
// in them. Other keys are ignored, and the selection stays in the box, so another call resumes at
// the same entry.
int SelectEntry(console::TextScreen& screen, MenuBox& box, console::KeySource& keys) {
  for (;;) {
    const console::KeyString key = console::AwaitKey(keys);
    if (key == kCursorUp) MoveHighlight(screen, box, -1);
    if (key == kCursorDown) MoveHighlight(screen, box, +1);
    if (key == console::kEnterKey) {
      box.chosen_item = box.selection;
      return box.chosen_item;
    }
  }
}

}  // namespace menu
