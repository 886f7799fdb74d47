// Taking the terminal over and giving it back: the take-over's steps in order, and what the console
// does between keys.
#include "console/host/console.h"

#include <langinfo.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <thread>

#include "console/cp437.h"
#include "console/error_report.h"
#include "console/host/posix/console_font.h"
#include "console/host/posix/mode_guard.h"
#include "console/host/posix/raw_mode.h"
#include "console/host/posix/signal_bridge.h"
#include "console/host/posix/terminal.h"
#include "console/host/posix/terminal_keyboard.h"
#include "console/host/posix/terminal_probe.h"
#include "console/host/program_host.h"
#include "console/run_error.h"
#include "console/vt/font_fallback.h"
#include "console/vt/terminal_profile.h"
#include "console/vt/terminal_session.h"

namespace console {

namespace {

std::string_view Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

TerminalProfile DetectProfile(int tty_fd) {
  std::setlocale(LC_CTYPE, "");
  return ProfileFor({.term = Env("TERM"),
                     .colorterm = Env("COLORTERM"),
                     .charset = nl_langinfo(CODESET),
                     .inside_tmux = !Env("TMUX").empty(),
                     .virtual_console = IsVirtualConsole(tty_fd)});
}

// The Linux console draws only what its loaded font maps; other terminals substitute on their own.
GlyphTable GlyphsFor(const TerminalProfile& profile, int tty_fd) {
  if (profile.glyphs == GlyphSet::kAscii) return AsciiGlyphs();
  if (profile.glyphs == GlyphSet::kLatin1) return Latin1Glyphs();
  if (!profile.linux_console()) return Utf8Glyphs();
  return GlyphsForFont(ConsoleFontCodePoints(tty_fd).value_or(std::vector<char32_t>{}));
}

// The console's palette as found, so that the end puts back the user's own, not the built-in one.
std::optional<Palette> OwnPalette(const TerminalProfile& profile, int tty_fd) {
  if (profile.palette != PaletteControl::kLinuxConsole) return std::nullopt;
  return ConsolePalette(tty_fd);
}

}  // namespace

// The take-over's steps in order; each gives back its own step when the console goes, in reverse.
struct Console::Parts {
  Parts();
  std::optional<CursorPosition> StartCursor() const;
  // Where the terminal's cursor is, as a grid position, if it tells.
  std::optional<CursorPosition> AskCursor();

  Terminal terminal;          // which descriptors are the console
  SignalBridge signals;       // from here on any signal gives the terminal back
  TerminalProfile profile;    // what TERM says the terminal shows and accepts, then what it answered
  RawMode raw;                // the user's settings remembered, raw mode entered
  GlyphTable glyphs;          // how each code is drawn
  TerminalSession session;    // what the terminal was sent and is owed; the set-up goes with the first output
  ModeGuard modes;            // the reset handed to the handlers, and sent when the console goes
  TerminalKeyboard keyboard;  // reads and decodes keys
  TerminalProbe probe;        // what the terminal answered, before anything is drawn
  TextScreen screen;          // the model, from the console's cursor on, drawn by the session
};

Console::Parts::Parts()
    : signals(terminal.tty_fd(), terminal.screen_fd()),
      profile(DetectProfile(terminal.tty_fd())),
      raw(terminal),
      glyphs(GlyphsFor(profile, terminal.tty_fd())),
      session(terminal, profile, glyphs, OwnPalette(profile, terminal.tty_fd())),
      modes(session),
      keyboard(terminal, profile.keys),
      probe(terminal, keyboard, session, modes, profile, glyphs),
      screen(session, StartCursor()) {}

std::optional<CursorPosition> Console::Parts::StartCursor() const {
  const std::optional<CursorReport> report = probe.start_cursor();
  if (!report) return std::nullopt;
  return session.GridPosition(*report);
}

std::optional<CursorPosition> Console::Parts::AskCursor() {
  const std::optional<CursorReport> report = probe.AskCursor();
  if (!report) return std::nullopt;
  return session.GridPosition(*report);
}

Console::Console() : parts_(std::make_unique<Parts>()) {
  // What was typed before the start does not count.
  parts_->keyboard.FlushTypeAhead();
}

Console::~Console() noexcept { Release(); }

TextScreen& Console::screen() { return parts_->screen; }
bool Console::input_is_console() const { return parts_->terminal.input_is_terminal(); }
bool Console::output_is_console() const { return parts_->terminal.output_is_terminal(); }

// What was drawn is shown in full before a key is read or the program sleeps: a paint ends there.
KeyString Console::PollKey() {
  parts_->screen.ShowChanges();
  Service();
  parts_->session.EndFrame();
  return parts_->keyboard.PollKey();
}

void Console::WaitForKey() {
  parts_->screen.ShowChanges();
  parts_->session.EndFrame();
  parts_->keyboard.WaitForKey();
  Service();
}

void Console::Sleep(std::chrono::milliseconds at_most) {
  parts_->screen.ShowChanges();
  parts_->session.EndFrame();
  // Signals alone, no input: keys that nobody reads would keep standard input readable, and the sleep short.
  parts_->terminal.Wait(at_most, Terminal::Wake::kSignalOnly);
  Service();
}

void Console::FlushTypeAhead() { parts_->keyboard.FlushTypeAhead(); }

void Console::Service() {
  const PendingSignals pending = signal_bridge::TakePending();
  if (pending.continued) {
    // The shell may have reset the terminal while we were stopped; what it holds now is not the user's.
    parts_->raw.Reenter();
    parts_->session.OweSetUp();
  }
  if (pending.resized || pending.continued) parts_->session.Redraw(parts_->screen.cells());
  parts_->session.CatchUp(parts_->screen.cells());
}

// Everything the hand-over sends goes out while raw mode still holds, so that a Ctrl+S typed as the
// command starts cannot stop it half-way.
void Console::HandOver() {
  parts_->screen.Suspend();
  parts_->modes.GiveBack();
  parts_->raw.Leave();
}

std::vector<std::string_view> Console::TakeBack() {
  std::vector<std::string_view> changed = parts_->terminal.ChangedSinceRemembered();
  // Raw mode (and the output restarted) first, so that the cursor report is neither echoed nor held
  // for a line, and what was typed during the command is gone before it; the set-up follows the
  // report, since it moves the cursor.
  parts_->raw.Enter();
  parts_->keyboard.FlushTypeAhead();
  parts_->session.TakeBack();
  parts_->screen.Resume(parts_->AskCursor());
  return changed;
}

void Console::Release() noexcept {
  if (released_) return;
  released_ = true;
  try {
    parts_->screen.Release();
  } catch (const TerminalGone&) {
    // Nothing to show on; the modes and settings are still given back below.
  }
  parts_->modes.GiveBack();
  parts_->raw.Leave();
}

void PrepareProgram(std::string_view module_name) {
  OpenClosedStandardDescriptors();
  signal_bridge::SetStackReport(STDOUT_FILENO, Utf8Of(ReportText(kStackOverflowKey, module_name, {})));
}

void WriteToStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace console
