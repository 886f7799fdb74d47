// The console control handler and the crash handlers: the one global of the Windows console, so that
// they can give the console back from their own threads.
#pragma once

#include <string_view>

#include "console/host/host_only.h"

namespace console {

namespace ctrl_bridge {

// Installs the handlers; `input` and `screen` are the console handles whose state is given back.
void Install(void* input, void* screen);
// What a handler gives back: the input and output modes found at start, and the cursor shown.
void SetRestoreModes(unsigned long input_mode, unsigned long screen_mode);
void SetCursorShape(unsigned long size);
void Forget();
// The low-level stack report (code page 437), written in the form standard output takes: UTF-16 on the
// console, UTF-8 into a file or pipe.
void SetStackReport(std::string_view report);
// While a command runs, Ctrl+C belongs to it, not to us.
void SetInterruptsIgnored(bool ignored);
// A Ctrl+C the console delivered as a control event rather than as a key: taken once.
bool TakeInterrupt();
bool InterruptPending();
// The Ctrl+C events not yet taken are type-ahead too: flushed with it.
void DropInterrupts();
// Set when a Ctrl+C came or a redraw is wanted; the Win32 event handle, for waits.
void* WakeEvent();
void Wake();

}  // namespace ctrl_bridge

class CtrlBridge {
 public:
  CtrlBridge(void* input, void* screen) { ctrl_bridge::Install(input, screen); }
  ~CtrlBridge() noexcept { ctrl_bridge::Forget(); }
  CtrlBridge(const CtrlBridge&) = delete;
  CtrlBridge& operator=(const CtrlBridge&) = delete;
  CtrlBridge(CtrlBridge&&) = delete;
  CtrlBridge& operator=(CtrlBridge&&) = delete;
};

}  // namespace console
