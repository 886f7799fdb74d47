// Runs a program in a pseudo-terminal and reads its screen back through libvterm.
#ifndef TESTS_E2E_PTY_HARNESS_H_
#define TESTS_E2E_PTY_HARNESS_H_

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/played_terminal.h"

struct VTerm;
struct VTermScreen;

namespace tests {

struct PtyOptions {
  std::vector<std::string> argv;  // argv[0] is the program's path; no PATH search
  std::vector<std::string> env;   // the whole environment, "KEY=value"
  std::string cwd;                // "" keeps the test runner's directory
  int rows = 25;
  int cols = 80;
  // Either stream can come from / go to a file instead; stderr always goes to the terminal.
  bool stdin_is_pty = true;
  bool stdout_is_pty = true;
  std::string stdin_file;
  std::string stdout_file;
  // Session leader with the pty as controlling terminal; otherwise only its own process group.
  bool new_session = true;
  // How the terminal differs from libvterm.
  TerminalTraits terminal;
};

// The test runner's environment.
std::vector<std::string> InheritedEnvironment();
// `base` with every "KEY=value" of `overrides` set; an override "KEY" without '=' removes KEY.
std::vector<std::string> EnvironmentWith(std::vector<std::string> base, const std::vector<std::string>& overrides);
// A small predictable environment: the runner's PATH and HOME, LANG=C.UTF-8 and TERM=`term`,
// and the runner's sanitizer options if it has any.
std::vector<std::string> TerminalEnvironment(std::string_view term);

// One screen cell as libvterm holds it. fg and bg are the PC colour numbers 0-15 the terminal
// colour stands for (ANSI 0-15, the 256-colour entries nearest the PC colours, or the exact VGA
// RGB values), -1 for the terminal's default colour or a colour that is none of them.
struct CellView {
  char32_t glyph = U' ';
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  uint32_t fg_rgb = 0;  // 0xRRGGBB: ANSI 0-15 as VGA, 16-255 as xterm, defaults as libvterm's
  uint32_t bg_rgb = 0;
  bool fg_default = true;  // the terminal's own default colour, never set by the program
  bool bg_default = true;
};

// The foreground as the Linux console shows it when `bold_is_bright`: bold adds the intensity bit.
int PcForeground(const CellView& cell, bool bold_is_bright);
// The background as the Linux framebuffer console shows it when `blink_is_bright`.
int PcBackground(const CellView& cell, bool blink_is_bright);

struct CursorView {
  int row;  // 1-based
  int col;
  bool visible;
};

// A libvterm terminal fed by hand; its answers to queries go to `reply`.
class VtermScreen {
 public:
  using ReplyFunction = std::function<void(std::string_view)>;

  VtermScreen(int rows, int cols, ReplyFunction reply);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void Feed(std::string_view bytes);
  void Resize(int rows, int cols);
  int rows() const { return rows_; }
  int cols() const { return cols_; }

  // Rows and columns are 1-based; out of range throws std::out_of_range.
  CellView Cell(int row, int col) const;
  std::u32string RowText(int row) const;
  std::string RowUtf8(int row) const;
  CursorView GetCursor() const;

 private:
  struct Callbacks;

  ReplyFunction reply_;
  VTerm* vterm_;
  VTermScreen* screen_;
  int rows_;
  int cols_;
  bool cursor_visible_ = true;
};

// A program running in a pseudo-terminal of its own. Works without a controlling terminal in the
// test runner. Failures to start throw std::runtime_error; later ones are told by the return value,
// with last_error() saying what failed, so that tools need no test framework.
class PtySession {
 public:
  explicit PtySession(PtyOptions options);
  // Kills the child's process group if the child still runs, and reaps it.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Writes to the master side, as a terminal sends keys.
  bool Type(std::string_view bytes);
  // Feeds output into the screen for up to `for_at_most`; returns early once the output ended.
  void Pump(std::chrono::milliseconds for_at_most);
  // Pumps until `condition` holds; false on time-out.
  bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
  bool WaitForText(int row, int col, std::u32string_view text, std::chrono::milliseconds timeout);
  // Waits for the child's end and reads its remaining output.
  bool WaitForExit(std::chrono::milliseconds timeout);
  // Exit code, or 128 + signal number; nullopt until a pump or wait has seen the child end.
  std::optional<int> ExitStatus() const { return exit_status_; }

  CellView Cell(int row, int col) const { return screen_.Cell(row, col); }
  std::u32string RowText(int row) const { return screen_.RowText(row); }
  std::string RowUtf8(int row) const { return screen_.RowUtf8(row); }
  CursorView GetCursor() const { return screen_.GetCursor(); }
  const VtermScreen& screen() const { return screen_; }
  const PlayedTerminal& terminal() const { return played_; }
  // Every byte the program wrote.
  const std::string& Output() const { return output_; }

  // Sets the window size (the kernel sends SIGWINCH to the foreground group) and resizes libvterm.
  bool Resize(int rows, int cols);
  // Only the window size the program is told, as a broken emulator reports it; libvterm stays.
  bool ReportSize(int rows, int cols);
  bool Signal(int sig);
  // The pty's current termios in `stty -g` format, also after the child ended (a text in
  // parentheses if they cannot be read, which matches no settings).
  std::string SttyG() const;
  // What the last call that returned false ran into.
  const std::string& last_error() const { return last_error_; }

  pid_t pid() const { return pid_; }
  int master_fd() const { return master_fd_; }
  const std::string& slave_name() const { return slave_name_; }

 private:
  using Clock = std::chrono::steady_clock;

  bool PumpOnce(Clock::time_point deadline);
  void ReapIfEnded(bool block);
  void WriteReply(std::string_view bytes);

  int master_fd_ = -1;
  bool answers_;
  VtermScreen screen_;
  PlayedTerminal played_;
  std::string slave_name_;
  pid_t pid_ = -1;
  std::optional<int> exit_status_;
  bool output_ended_ = false;
  std::string output_;
  std::string last_error_;
};

}  // namespace tests

#endif  // TESTS_E2E_PTY_HARNESS_H_
