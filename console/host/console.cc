// Taking the console over, giving it back, and the closing steps of a fatal error.
#include "console/host/console.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <new>
#include <optional>
#include <thread>

#include "console/cp437.h"
#include "console/error_report.h"
#include "console/font_fallback.h"
#include "console/host/console_font.h"
#include "console/host/signal_bridge.h"
#include "console/host_common/program_host.h"
#include "console/run_error.h"

namespace console {

namespace {

// A terminal that answers the cursor query answers at once; one that does not must not hold us.
constexpr std::chrono::milliseconds kCursorReportPatience{300};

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
  if (!profile.linux_console()) return Utf8Glyphs();
  return GlyphsForFont(ConsoleFontCodePoints(tty_fd).value_or(std::vector<char32_t>{}));
}

// The console's palette as found, so that the end puts back the user's own, not the built-in one.
std::optional<Palette> OwnPalette(const TerminalProfile& profile, int tty_fd) {
  if (profile.palette != PaletteControl::kLinuxConsole) return std::nullopt;
  return ConsolePalette(tty_fd);
}

}  // namespace

Console::Console()
    : signals_(terminal_.tty_fd(), terminal_.screen_fd()),
      profile_(DetectProfile(terminal_.tty_fd())),
      raw_(terminal_),
      modes_(terminal_, profile_, OwnPalette(profile_, terminal_.tty_fd())),
      keyboard_(terminal_, KeyDialectFromTerm(Env("TERM"))),
      glyphs_(GlyphsFor(profile_, terminal_.tty_fd())),
      probe_(keyboard_, modes_, profile_, glyphs_),
      output_(terminal_, modes_, Renderer(probe_.profile(), glyphs_)),
      screen_(output_, StartCursor()) {
  // What was typed before the start does not count.
  keyboard_.FlushTypeAhead();
}

Console::~Console() noexcept { Release(); }

// What was drawn is shown in full before a key is read or the program sleeps.
KeyString Console::PollKey() {
  Service();
  output_.EndFrame();
  return keyboard_.PollKey();
}

void Console::WaitForKey() {
  output_.EndFrame();
  keyboard_.WaitForKey();
  Service();
}

void Console::Sleep(std::chrono::milliseconds at_most) {
  output_.EndFrame();
  // Signals alone, no input: keys that nobody reads would keep standard input readable, and the sleep short.
  terminal_.Wait(at_most, Terminal::Wake::kSignalOnly);
  Service();
}

void Console::FlushTypeAhead() { keyboard_.FlushTypeAhead(); }

std::optional<CursorPosition> Console::AskCursor() {
  const std::optional<CursorReport> report = keyboard_.AskCursorPosition(kCursorReportPatience);
  if (!report) return std::nullopt;
  return output_.GridPosition(*report);
}

std::optional<CursorPosition> Console::StartCursor() const {
  const std::optional<CursorReport> report = probe_.start_cursor();
  if (!report) return std::nullopt;
  return output_.GridPosition(*report);
}

void Console::AwaitKeystroke() { AwaitKey(*this); }

void Console::Service() {
  const PendingSignals pending = signal_bridge::TakePending();
  if (pending.continued) {
    // The shell may have reset the terminal while we were stopped; what it holds now is not the user's.
    raw_.Reenter();
    modes_.Owe();
  }
  if (pending.resized || pending.continued) output_.Redraw();
  output_.CatchUp();
}

// Everything the hand-over sends goes out while raw mode still holds, so that a Ctrl+S typed as the
// command starts cannot stop it half-way.
void Console::HandOver() {
  screen_.Suspend();
  modes_.GiveBack();
  raw_.Leave();
}

void Console::TakeBack() {
  // Raw mode (and the output restarted) first, so that the cursor report is neither echoed nor held
  // for a line, and what was typed during the command is gone before it; the set-up follows the
  // report, since it moves the cursor.
  raw_.Enter();
  keyboard_.FlushTypeAhead();
  output_.TakeBack();
  modes_.Owe();
  screen_.Resume(AskCursor());
}

void Console::Release() noexcept {
  if (released_) return;
  released_ = true;
  try {
    screen_.Release();
  } catch (const TerminalGone&) {
    // Nothing to show on; the modes and settings are still given back below.
  }
  modes_.GiveBack();
  raw_.Leave();
}

void PrepareProgram(std::string_view module_name) {
  OpenClosedStandardDescriptors();
  signal_bridge::SetStackReport(STDOUT_FILENO, Cp437ToUtf8(ReportText(kStackOverflowKey, module_name, {})));
}

void WriteToStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace console
