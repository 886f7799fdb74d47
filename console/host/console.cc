// Taking the console over, giving it back, and the closing steps of a fatal error.
#include "console/host/console.h"

#include <langinfo.h>
#include <poll.h>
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
#include "console/run_error.h"

namespace console {

namespace {

// Keys pressed together with the failing action must not answer the prompt.
constexpr std::chrono::milliseconds kPromptPause{200};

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

TerminalScreen MakeOutput(Terminal& terminal, Keyboard& keyboard) {
  const TerminalProfile profile = DetectProfile(terminal.tty_fd());
  // The console's palette as found, so that the end puts back the user's own, not the built-in one.
  std::optional<Palette> own_palette;
  if (profile.palette == PaletteControl::kLinuxConsole) own_palette = ConsolePalette(terminal.tty_fd());
  return TerminalScreen(terminal, keyboard, Renderer(profile, GlyphsFor(profile, terminal.tty_fd())), own_palette);
}

Terminal& InstallSignals(Terminal& terminal) {
  signal_bridge::Install(terminal.tty_fd(), terminal.screen_fd());
  return terminal;
}

// The reset is handed to the signal handlers before the set-up goes out (with the first output), so
// that a signal at any moment of the start undoes what was done.
TerminalScreen& HandResetToSignals(TerminalScreen& output) {
  signal_bridge::SetResetBytes(output.ResetBytes());
  return output;
}

void WriteToStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

Console::Console()
    : terminal_(),
      keyboard_(InstallSignals(terminal_), KeyDialectFromTerm(Env("TERM"))),
      output_(MakeOutput(terminal_, keyboard_)),
      screen_(HandResetToSignals(output_)) {
  keyboard_.SetWakeHandler([this] { output_.Service(); });
  keyboard_.FlushTypeAhead();
}

Console::~Console() { Release(); }

// Everything the hand-over sends goes out while raw mode still holds, so that a Ctrl+S typed as the
// command starts cannot stop it half-way.
void Console::HandOver() {
  screen_.Suspend();
  terminal_.Write(output_.ResetBytes());
  keyboard_.Suspend();
}

void Console::TakeBack() {
  // Raw mode (and the output restarted) first, so that the cursor report is neither echoed nor held
  // for a line, and what was typed during the command is gone before it; the set-up follows the
  // report, since it moves the cursor.
  keyboard_.Resume();
  keyboard_.FlushTypeAhead();
  output_.TakeBack();
  screen_.Resume();
}

void Console::Release() {
  if (released_) return;
  released_ = true;
  try {
    screen_.Release();
    terminal_.Write(output_.ResetBytes());
  } catch (const TerminalGone&) {
    // Nothing to show on; the settings are still given back below.
  }
  keyboard_.Release();
}

void Console::Sleep(std::chrono::milliseconds at_most) {
  // The wake pipe alone: keys that nobody reads would keep standard input readable, and the sleep short.
  pollfd wake{signal_bridge::WakeFd(), POLLIN, 0};
  if (signal_bridge::AnyPending() || poll(&wake, 1, static_cast<int>(at_most.count())) > 0) {
    signal_bridge::DrainWake();
  }
  output_.Service();
}

namespace {

// The report and the closing steps; the console, if it exists, shows the report over the screen.
int CloseWithError(std::optional<Console>& console, std::string_view module_name, const FatalError& error) {
  const Text report = ReportText(error.key(), module_name, error.site());
  const bool on_screen = console && console->terminal().output_is_terminal();
  if (on_screen) {
    console->screen().Teletype(report);
  } else {
    WriteToStandardOutput(Cp437ToUtf8(report));
  }
  if (on_screen && console->terminal().input_is_terminal() && WantsKeyPrompt(error.key())) {
    console->screen().Teletype(KeyPromptText());
    std::this_thread::sleep_for(kPromptPause);
    console->keyboard().FlushTypeAhead();
    console->keyboard().AwaitKeystroke();
    console->screen().Teletype("\r\n");
  }
  if (console) console->Release();
  return ExitStatusFor(error.key());
}

}  // namespace

int RunProgram(std::string_view module_name, const std::function<void(Console&)>& body) {
  OpenClosedStandardDescriptors();
  std::optional<Console> console;
  // The low-level stack report is written by a signal handler, so it is made ready now.
  signal_bridge::SetStackReport(STDOUT_FILENO, Cp437ToUtf8(ReportText(kStackOverflowKey, module_name, {})));
  try {
    try {
      console.emplace();
    } catch (const std::bad_alloc&) {
      // Not even the console's own data fits: the start-up failure, reported without a prompt.
      RaiseFatal(kStartupOutOfMemoryKey);
    }
    try {
      body(*console);
      console->Release();
      return 0;
    } catch (const std::bad_alloc&) {
      RaiseError(ErrorNumber::kOutOfMemory);
    }
  } catch (const FatalError& error) {
    try {
      return CloseWithError(console, module_name, error);
    } catch (const TerminalGone&) {
      return 128 + SIGHUP;
    }
  } catch (const InputExhausted&) {
    console->Release();
    return 0;
  } catch (const TerminalGone&) {
    return 128 + SIGHUP;
  }
}

}  // namespace console
