// Taking the Windows console over, giving it back, and the closing steps of a fatal error.
#include "console/windows/host/console.h"

#include <windows.h>

#include <new>
#include <thread>

#include "console/error_report.h"
#include "console/host_common/program_host.h"
#include "console/run_error.h"

namespace console {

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

void PrepareProgram(std::string_view module_name) {
  // The stack report is written by an exception handler, with nothing else to rely on.
  ctrl_bridge::SetStackReport(ReportText(kStackOverflowKey, module_name, {}));
}

void WriteToStandardOutput(std::string_view bytes) { ConsoleHandles::WriteStandardOutput(bytes.data(), bytes.size()); }

}  // namespace console
