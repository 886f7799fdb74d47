// The signal bridge: the one global of the console, so that signal handlers can give the terminal back.
#pragma once

#include <poll.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <span>
#include <string_view>

#include "console/host/host_only.h"

namespace console {

struct PendingSignals {
  bool resized = false;    // SIGWINCH
  bool continued = false;  // SIGCONT: the terminal may have been reset while we were stopped
};

namespace signal_bridge {

// Installs the handlers; tty_fd is the terminal whose settings are given back, screen_fd where the
// screen is drawn and the reset string goes (-1 for none).
void Install(int tty_fd, int screen_fd);
// What a handler must do to give the terminal back: the settings found, and a reset string to write.
void SetRestoreSettings(const termios& settings);
void SetResetBytes(std::string_view reset_bytes);
// Nothing to give back any more: the settings and the reset forgotten.
void Forget();
// The low-level stack report (already in the output's encoding) and where it goes.
void SetStackReport(int fd, std::string_view bytes);
// While a command runs, Ctrl+C and Ctrl+\ belong to it, not to us.
void SetInterruptsIgnored(bool ignored);
// The command being waited for (0: none): its end is left to the waiter; every other child that ends,
// an orphan that came to us among them, is reaped as it ends.
void SetWatchedChild(pid_t child);
// While a command's processes may live: a signal that ends the menu only marks the end (EndPending)
// until it is no longer deferred, when the menu ends by it, after they were ended.
void SetEndDeferred(bool deferred);
bool EndPending();
PendingSignals TakePending();
bool AnyPending();
// Waits until the time is up (none: for ever), one of `fds` is ready or, with `signals`, a signal came
// or a child changed state. The one wait on the wake pipe that the handlers write to.
void Await(std::span<pollfd> fds, std::optional<std::chrono::milliseconds> timeout, bool signals);

}  // namespace signal_bridge

// The handlers installed for as long as the console is taken over; afterwards they have nothing to
// give back.
class SignalBridge {
 public:
  SignalBridge(int tty_fd, int screen_fd) { signal_bridge::Install(tty_fd, screen_fd); }
  ~SignalBridge() noexcept { signal_bridge::Forget(); }
  SignalBridge(const SignalBridge&) = delete;
  SignalBridge& operator=(const SignalBridge&) = delete;
  SignalBridge(SignalBridge&&) = delete;
  SignalBridge& operator=(SignalBridge&&) = delete;
};

}  // namespace console
