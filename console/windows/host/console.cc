// Taking the Windows console over, giving it back, and the closing steps of a fatal error.
#include "console/windows/host/console.h"

#include <windows.h>

#include <new>
#include <thread>

#include "console/error_report.h"
#include "console/run_error.h"

namespace console {

namespace {

// Keys pressed together with the failing action must not answer the prompt.
constexpr std::chrono::milliseconds kPromptPause{200};

}  // namespace

Console::Console()
    : ctrl_(handles_.input(), handles_.screen()),
      keyboard_(handles_),
      output_(handles_),
      screen_(output_, output_.CursorPositionNow()) {
  handles_.EnterRaw();
  ArmGiveBack();
  // What was typed before the start does not count.
  keyboard_.FlushTypeAhead();
}

Console::~Console() noexcept { Release(); }

void Console::ArmGiveBack() {
  if (handles_.remembered()) {
    ctrl_bridge::SetRestoreModes(handles_.remembered_input_mode(), handles_.remembered_screen_mode());
  }
  ctrl_bridge::SetCursorShape(output_.cursor_size());
}

KeyString Console::PollKey() {
  Service();
  return keyboard_.PollKey();
}

void Console::WaitForKey() {
  keyboard_.WaitForKey();
  Service();
}

void Console::Sleep(std::chrono::milliseconds at_most) {
  output_.Flush();
  // The wake event, and the input only while nothing waits in it: keys that nobody reads would keep
  // it signalled, and the sleep short. A size change behind them is seen at the next Service.
  HANDLE input = handles_.input();
  DWORD waiting = 0;
  const bool input_idle =
      handles_.input_is_console() && GetNumberOfConsoleInputEvents(input, &waiting) != 0 && waiting == 0;
  const HANDLE handles[2] = {ctrl_bridge::WakeEvent(), input};
  WaitForMultipleObjects(input_idle ? 2 : 1, handles, FALSE, static_cast<DWORD>(at_most.count()));
  Service();
}

void Console::FlushTypeAhead() { keyboard_.FlushTypeAhead(); }

void Console::AwaitKeystroke() { AwaitKey(*this); }

void Console::Service() {
  if (keyboard_.TakeResize()) output_.Redraw();
}

void Console::HandOver() {
  screen_.Suspend();
  handles_.Restore();
}

void Console::TakeBack() {
  // The modes a command left are what the end gives back, as on a terminal.
  handles_.EnterRaw();
  ArmGiveBack();
  keyboard_.FlushTypeAhead();
  output_.TakeBack();
  screen_.Resume(output_.CursorPositionNow());
}

void Console::Release() noexcept {
  if (released_) return;
  released_ = true;
  screen_.Release();
  handles_.Restore();
  ctrl_bridge::Forget();
}

namespace {

void WriteToStandardOutput(std::string_view bytes) { ConsoleHandles::WriteStandardOutput(bytes.data(), bytes.size()); }

// The report and the closing steps; the console, if it exists, shows the report over the screen.
int CloseWithError(std::optional<Console>& console, std::string_view module_name, const FatalError& error) {
  const Text report = ReportText(error.key(), module_name, error.site());
  const bool on_screen = console && console->handles().output_is_console();
  if (on_screen) {
    console->screen().Teletype(report);
  } else {
    WriteToStandardOutput(Cp437ToUtf8(report));
  }
  if (on_screen && console->handles().input_is_console() && WantsKeyPrompt(error.key())) {
    console->screen().Teletype(KeyPromptText());
    std::this_thread::sleep_for(kPromptPause);
    console->FlushTypeAhead();
    console->AwaitKeystroke();
    console->screen().Teletype("\r\n");
  }
  if (console) console->Release();
  return error.status();
}

// The console, or the start-up failure when not even its own data fits.
void StartConsole(std::optional<Console>& console) {
  try {
    console.emplace();
  } catch (const std::bad_alloc&) {
    RaiseFatal(kStartupOutOfMemoryKey);
  }
}

// How a program that ends early ends: with the report for a fatal error, else with its status.
int End(std::optional<Console>& console, std::string_view module_name, const ProgramEnd& end) noexcept {
  try {
    if (const auto* error = dynamic_cast<const FatalError*>(&end)) return CloseWithError(console, module_name, *error);
    if (console) console->Release();
    return end.status();
  } catch (const ProgramEnd& during_close) {
    if (console) console->Release();
    return during_close.status();
  } catch (...) {
    return 255;
  }
}

}  // namespace

int RunProgram(std::string_view module_name, const std::function<void(Console&)>& body) {
  std::optional<Console> console;
  // The low-level stack report is written by an exception handler, so it is made ready now.
  ctrl_bridge::SetStackReport(ReportText(kStackOverflowKey, module_name, {}));
  try {
    StartConsole(console);
    body(*console);
    console->Release();
    return 0;
  } catch (const ProgramEnd& end) {
    return End(console, module_name, end);
  } catch (const std::bad_alloc&) {
    return End(console, module_name, FatalError(kNumberedGroup + static_cast<int>(ErrorNumber::kOutOfMemory), {}));
  } catch (const std::exception&) {
    // Whatever else went wrong ends through the same report, as an internal error.
    return End(console, module_name, FatalError(kNumberedGroup + static_cast<int>(ErrorNumber::kInternalError), {}));
  }
}

}  // namespace console
