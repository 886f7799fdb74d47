// The set-up and reset bytes: fed into libvterm after another program left it in every state it
// models, and checked per terminal family for what must and must not be sent.
#include "console/vt/terminal_modes.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <string>
#include <string_view>

namespace tests {
namespace {

using console::ColourDepth;
using console::PaletteControl;
using console::Repeats;
using console::TerminalFamily;
using console::TerminalProfile;

// A libvterm terminal that records what it would answer and the properties it reports.
class ModeTerminal {
 public:
  ModeTerminal() : vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &ModeTerminal::Output, this);
    screen_ = vterm_obtain_screen(vt_);
    static constexpr VTermScreenCallbacks kCallbacks = [] {
      VTermScreenCallbacks callbacks{};
      callbacks.settermprop = &ModeTerminal::SetTermProp;
      return callbacks;
    }();
    vterm_screen_set_callbacks(screen_, &kCallbacks, this);
    vterm_screen_reset(screen_, 1);
  }
  ~ModeTerminal() { vterm_free(vt_); }
  ModeTerminal(const ModeTerminal&) = delete;
  ModeTerminal& operator=(const ModeTerminal&) = delete;

  void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  // What the terminal sends for a key, in the modes now in force.
  std::string Key(VTermKey key) {
    answer_.clear();
    vterm_keyboard_key(vt_, key, VTERM_MOD_NONE);
    return answer_;
  }
  std::string PasteStart() {
    answer_.clear();
    vterm_keyboard_start_paste(vt_);
    vterm_keyboard_end_paste(vt_);
    return answer_;
  }
  std::u32string Row(int row, int first, int count) const {
    std::u32string text;
    for (int column = first; column < first + count; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
      text += cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    }
    return text;
  }
  bool reverse() const { return reverse_; }
  bool alternate_screen() const { return alternate_screen_; }
  int mouse() const { return mouse_; }

 private:
  static void Output(const char* bytes, size_t size, void* user) {
    static_cast<ModeTerminal*>(user)->answer_.append(bytes, size);
  }
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<ModeTerminal*>(user);
    if (prop == VTERM_PROP_REVERSE) self->reverse_ = value->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) self->alternate_screen_ = value->boolean != 0;
    if (prop == VTERM_PROP_MOUSE) self->mouse_ = value->number;
    return 1;
  }

  VTerm* vt_;
  VTermScreen* screen_;
  std::string answer_;
  bool reverse_ = false;
  bool alternate_screen_ = false;
  int mouse_ = 0;
};

constexpr TerminalProfile kXterm{.family = TerminalFamily::kXterm, .palette = PaletteControl::kOsc4};
constexpr TerminalProfile kXterm256{.colours = ColourDepth::kCube256, .family = TerminalFamily::kXterm};
constexpr TerminalProfile kKitty{
    .colours = ColourDepth::kTrueColour, .family = TerminalFamily::kKitty, .kitty_keyboard = true};
// An xterm name on a terminal that answered for the kitty keyboard protocol and synchronized output.
constexpr TerminalProfile kAnsweringXterm{.colours = ColourDepth::kCube256,
                                          .family = TerminalFamily::kXterm,
                                          .kitty_keyboard = true,
                                          .synchronized_output = true};
constexpr TerminalProfile kTmux{.family = TerminalFamily::kTmux, .repeats = Repeats::kAsciiOnly};
constexpr TerminalProfile kScreen{.family = TerminalFamily::kScreen, .repeats = Repeats::kNone};
constexpr TerminalProfile kLinuxVt{
    .family = TerminalFamily::kLinuxConsole, .palette = PaletteControl::kLinuxConsole, .repeats = Repeats::kNone};
constexpr TerminalProfile kLinuxLine{.family = TerminalFamily::kLinuxConsole, .repeats = Repeats::kNone};
constexpr TerminalProfile kOther{.family = TerminalFamily::kOther, .repeats = Repeats::kNone};

// Everything a crashed game can leave that libvterm models, all at once, after text in the main screen.
constexpr std::string_view kLeftBehind =
    "\x1b[1;1Hmain screen"
    "\x1b[?1049h"             // alternate screen
    "\x1b(0\x1b)0\x0e"        // line drawing in G0 and G1, G1 shifted in
    "\x1b[4h"                 // insert mode
    "\x1b[5;20r\x1b[?6h"      // scroll region, origin mode
    "\x1b[?5h"                // reverse video
    "\x1b[?7l"                // no auto-wrap
    "\x1b="                   // application keypad
    "\x1b[?1h"                // application cursor keys
    "\x1b[?1003h\x1b[?1006h"  // every motion reported, SGR encoding
    "\x1b[?2004h"             // bracketed paste
    "\x1b[1;5;7m";            // bold, blink, reverse attributes

TEST(TerminalModesTest, SetUpUndoesWhatAnotherProgramLeft) {
  for (const TerminalProfile& profile : {kXterm, kXterm256, kKitty, kTmux, kScreen}) {
    SCOPED_TRACE(static_cast<int>(profile.family));
    ModeTerminal terminal;
    terminal.Feed(kLeftBehind);
    terminal.Feed(console::SetUpBytes(profile));
    EXPECT_FALSE(terminal.alternate_screen());
    EXPECT_EQ(terminal.Row(1, 1, 11), U"main screen");
    EXPECT_FALSE(terminal.reverse());
    EXPECT_EQ(terminal.mouse(), 0);
    EXPECT_NE(terminal.Key(VTERM_KEY_KP_ENTER), "\x1bOM");
    EXPECT_EQ(terminal.Key(VTERM_KEY_UP), "\x1b[A");
    if (profile.family != TerminalFamily::kScreen) {
      EXPECT_EQ(terminal.PasteStart(), "");
    }
    // Absolute positions on the whole screen, ASCII letters, replace mode, and wrapping at the end.
    terminal.Feed("\x1b[1;1Hqrs\x1b[1;1HX\x1b[10;79Hyz!");
    EXPECT_EQ(terminal.Row(1, 1, 4), U"Xrsn");
    EXPECT_EQ(terminal.Row(10, 79, 2), U"yz");
    EXPECT_EQ(terminal.Row(11, 1, 1), U"!");
  }
}

// Each undo goes only where the family is known to take it: a sequence that another terminal does
// not know can swallow output or be misread (CSI u restores the cursor, ESC ] P is an open OSC).
TEST(TerminalModesTest, SendsEachSequenceOnlyToTheFamiliesThatTakeIt) {
  struct Case {
    const char* name;
    TerminalProfile profile;
    std::vector<std::string_view> sent;
    std::vector<std::string_view> not_sent;
  };
  const Case cases[] = {
      {"xterm",
       kXterm,
       {"\x1b[?1049l", "\x1b[?2004l\x1b[?1004l", "\x1b[>4m", "\x1b]4;0;#000000;1;#aa0000;"},
       {"u", "\x1b]P"}},
      {"xterm-256color", kXterm256, {"\x1b[?1049l", "\x1b[>4m"}, {"\x1b]4", "u"}},
      {"kitty", kKitty, {"\x1b[=0;1u", "\x1b[?1049l"}, {"\x1b[>4m", "\x1b]4"}},
      {"kitty protocol under an xterm name", kAnsweringXterm, {"\x1b[=0;1u", "\x1b[>4m"}, {"\x1b]4"}},
      {"tmux", kTmux, {"\x1b[?1049l", "\x1b[?2004l\x1b[?1004l", "\x1b[>4m"}, {"u", "\x1b]"}},
      {"screen", kScreen, {"\x1b[?1049l", "\x1b[?1003l", "\x1b[?1006l", "\x1b[?2004l"}, {">4m", "u", "\x1b]"}},
      {"Linux console",
       kLinuxVt,
       {"\x1b[?9l\x1b[?1000l", "\x1b]P0000000\x1b]P1aa0000", "\x1b]P3aa5500\x1b]P40000aa",
        "\x1b]P600aaaa\x1b]P7aaaaaa"},
       {"1049", "1036", ">4m", "u", "\x1b]4"}},
      {"TERM=linux over a line", kLinuxLine, {"\x1b(B"}, {"\x1b]", "1049"}},
      {"unknown",
       kOther,
       {"\x1b(B\x1b)B\x0f", "\x1b[4l", "\x1b[?6l", "\x1b[r", "\x1b[?5l", "\x1b>", "\x1b[?7h"},
       {"1049", ">4m", "u", "\x1b]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = console::SetUpBytes(c.profile);
    for (const std::string_view part : c.sent) EXPECT_NE(bytes.find(part), std::string::npos) << part.substr(1);
    for (const std::string_view part : c.not_sent) EXPECT_EQ(bytes.find(part), std::string::npos) << part.substr(1);
  }
}

// Mouse, paste and focus reports a game turned on are turned off on every terminal, whatever its name
// (one that does not know a private mode ignores it), before the attribute reset.
TEST(TerminalModesTest, InputModesAreUndoneEverywhereBeforeTheAttributeReset) {
  const std::string_view undone[] = {"\x1b[?9l",    "\x1b[?1000l", "\x1b[?1001l", "\x1b[?1002l",
                                     "\x1b[?1003l", "\x1b[?1005l", "\x1b[?1006l", "\x1b[?1015l",
                                     "\x1b[?1016l", "\x1b[?2004l", "\x1b[?1004l"};
  for (const TerminalProfile& profile : {kXterm, kKitty, kTmux, kScreen, kLinuxVt, kLinuxLine, kOther}) {
    SCOPED_TRACE(static_cast<int>(profile.family));
    const std::string bytes = console::SetUpBytes(profile);
    const std::size_t attributes = bytes.find("\x1b[0m");
    for (const std::string_view mode : undone) EXPECT_LT(bytes.find(mode), attributes) << mode.substr(1);
  }
  // Where output may be held, the set-up first shows what a game left held; the kitty flags go too.
  const std::string answering = console::SetUpBytes(kAnsweringXterm);
  EXPECT_EQ(answering.find("\x1b[?2026l"), 0u);
  EXPECT_LT(answering.find("\x1b[=0;1u"), answering.find("\x1b[0m"));
  EXPECT_EQ(console::SetUpBytes(kXterm).find("2026"), std::string::npos);
}

TEST(TerminalModesTest, ResetPutsTheTerminalsOwnPaletteBack) {
  EXPECT_NE(console::ResetBytes(kXterm, std::nullopt).find("\x1b]104\a"), std::string::npos);
  EXPECT_EQ(console::ResetBytes(kXterm256, std::nullopt).find("\x1b]"), std::string::npos);
  EXPECT_EQ(console::ResetBytes(kTmux, std::nullopt).find("\x1b]"), std::string::npos);
  // The console's own palette as it was found, or the built-in one when it could not be read.
  console::Palette own{};
  own[3] = {0x12, 0x34, 0x56};
  const std::string linux_reset = console::ResetBytes(kLinuxVt, own);
  EXPECT_NE(linux_reset.find("\x1b]P3123456\x1b]P4000000"), std::string::npos);
  EXPECT_EQ(linux_reset.find("\x1b]R"), std::string::npos);
  EXPECT_NE(console::ResetBytes(kLinuxVt, std::nullopt).find("\x1b]R"), std::string::npos);
  for (const TerminalProfile& profile : {kXterm, kKitty, kTmux, kScreen, kLinuxVt, kOther}) {
    EXPECT_EQ(console::ResetBytes(profile, own).substr(0, 4), "\x1b[0m");
  }
  // Where output may be held, the reset first lets the terminal show it.
  EXPECT_EQ(console::ResetBytes(kAnsweringXterm, std::nullopt).substr(0, 12), "\x1b[?2026l\x1b[0m");
}

}  // namespace
}  // namespace tests
