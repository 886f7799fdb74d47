// Taking the Windows console over and giving it back: the take-over's steps in order, and what the
// console does between keys.
#include "console/host/console.h"

#include <windows.h>

#include <memory>
#include <new>
#include <thread>

#include "console/error_report.h"
#include "console/host/program_host.h"
#include "console/host/windows/console_handles.h"
#include "console/host/windows/console_keyboard.h"
#include "console/host/windows/console_screen.h"
#include "console/host/windows/ctrl_bridge.h"
#include "console/run_error.h"

namespace console {

// The take-over's steps in order; each gives back its own step when the console goes, in reverse.
struct Console::Parts {
  Parts();
  // The modes and the cursor that a control event or a crash gives back.
  void ArmGiveBack();

  ConsoleHandles handles;    // which handles are the console
  CtrlBridge ctrl;           // from here on a closed window or a crash gives the console back
  ConsoleKeyboard keyboard;  // reads and translates key events
  ConsoleScreen output;      // writes the grid's cells
  TextScreen screen;         // the model, from the console's cursor on
};

Console::Parts::Parts()
    : ctrl(handles.input(), handles.screen()),
      keyboard(handles),
      output(handles),
      screen(output, output.CursorPositionNow()) {}

void Console::Parts::ArmGiveBack() {
  if (handles.remembered()) {
    ctrl_bridge::SetRestoreModes(handles.remembered_input_mode(), handles.remembered_screen_mode());
  }
  ctrl_bridge::SetCursorShape(output.cursor_size());
}

Console::Console() : parts_(std::make_unique<Parts>()) {
  parts_->handles.EnterRaw();
  parts_->ArmGiveBack();
  // What was typed before the start does not count.
  parts_->keyboard.FlushTypeAhead();
}

Console::~Console() noexcept { Release(); }

TextScreen& Console::screen() { return parts_->screen; }
bool Console::input_is_console() const { return parts_->handles.input_is_console(); }
bool Console::output_is_console() const { return parts_->handles.output_is_console(); }

// What was drawn is shown before a key is read or the program sleeps: a paint ends there.
KeyString Console::PollKey() {
  parts_->screen.ShowChanges();
  Service();
  return parts_->keyboard.PollKey();
}

void Console::WaitForKey() {
  parts_->screen.ShowChanges();
  parts_->keyboard.WaitForKey();
  Service();
}

void Console::Sleep(std::chrono::milliseconds at_most) {
  parts_->screen.ShowChanges();
  // The wake event, and the input only while nothing waits in it: keys that nobody reads would keep
  // it signalled, and the sleep short. A size change behind them is seen at the next Service.
  HANDLE input = parts_->handles.input();
  DWORD waiting = 0;
  const bool input_idle =
      parts_->handles.input_is_console() && GetNumberOfConsoleInputEvents(input, &waiting) != 0 && waiting == 0;
  const HANDLE handles[2] = {ctrl_bridge::WakeEvent(), input};
  WaitForMultipleObjects(input_idle ? 2 : 1, handles, FALSE, static_cast<DWORD>(at_most.count()));
  Service();
}

void Console::FlushTypeAhead() { parts_->keyboard.FlushTypeAhead(); }

void Console::Service() {
  if (parts_->keyboard.TakeResize()) parts_->output.Redraw(parts_->screen.cells());
}

void Console::HandOver() {
  parts_->screen.Suspend();
  parts_->handles.Restore();
}

// Nothing is recorded on Windows, so the modes a command changed are not told apart.
std::vector<std::string_view> Console::TakeBack() {
  // The modes a command left are what the end gives back, as on a terminal.
  parts_->handles.EnterRaw();
  parts_->ArmGiveBack();
  parts_->keyboard.FlushTypeAhead();
  parts_->output.TakeBack();
  parts_->screen.Resume(parts_->output.CursorPositionNow());
  return {};
}

void Console::Release() noexcept {
  if (released_) return;
  released_ = true;
  parts_->screen.Release();
  parts_->handles.Restore();
  ctrl_bridge::Forget();
}

void PrepareProgram(std::string_view module_name) {
  // The stack report is written by an exception handler, with nothing else to rely on.
  ctrl_bridge::SetStackReport(ReportText(kStackOverflowKey, module_name, {}));
}

void WriteToStandardOutput(std::string_view bytes) { ConsoleHandles::WriteStandardOutput(bytes.data(), bytes.size()); }

}  // namespace console
