// The real programs under abuse in a pseudo-terminal: a key storm, the terminal given back on every
// way out, faults around a command, bad launch files, and the password kept secret.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "console/glyph_table.h"
#include "console/vt/renderer.h"
#include "menu/menu_actions.h"
#include "menu/menu_layout.h"
#include "tests/e2e/menu_session.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/temp_dir.h"

namespace tests {
namespace {

using namespace menu_session;  // NOLINT: the shared driver, fixture and checks

constexpr std::string_view kTerm = "xterm-256color";
// The byte no storm ever sends; the exit password holds it, so no storm can type the password.
constexpr char kNeverTyped = '#';
constexpr std::string_view kPassword = "Xy9#qK7w";
constexpr std::string_view kDown = "\x1b[B";
// What every test command prints, so that the repaint after it can be told from the paint before.
constexpr std::string_view kMarker = "SPIEL";
constexpr const char* kLaunchFile = "quamenu.dat";
constexpr const char* kSttyBeforeFile = "stty_before";
constexpr std::string_view kDirPrefix = "qua_robust";

// ---------------------------------------------------------------------------------------------
// Files and processes.

// A shell script the launch file can name as a command without a blank.
void WriteScript(const TempDir& dir, std::string_view name, std::string_view body) {
  WriteFile(dir / name, "#!/bin/sh\n" + std::string(body) + "\n");
  std::filesystem::permissions(dir / name, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                               std::filesystem::perms::group_exec);
}

std::string LaunchLines(std::string_view game, std::string_view password, std::string_view end) {
  return std::string(game) + "\r\n" + std::string(password) + "\r\n" + std::string(end) + "\r\n";
}

// The game as the script game.sh, named by the launch file with the exit password and a harmless end.
void WriteGame(const TempDir& dir, std::string_view body) {
  WriteScript(dir, "game.sh", body);
  WriteFile(dir / kLaunchFile, LaunchLines("./game.sh", kPassword, "true"));
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// A zombie whose parent has not reaped it yet has ended as well.
bool ProcessGone(pid_t pid) {
  const std::optional<ProcessStat> stat = ReadProcessStat(pid);
  return !stat || stat->state == 'Z';
}

bool GoneWithin(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!ProcessGone(pid)) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The states of every process in a process group.
std::vector<char> GroupStates(pid_t group) {
  std::vector<char> states;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    const std::optional<ProcessStat> stat = ReadProcessStat(std::stoi(name));
    if (stat && stat->group == group) states.push_back(stat->state);
  }
  return states;
}

// Bytes the process has asked read(2) for so far, from every descriptor.
uint64_t BytesRead(pid_t pid) {
  std::istringstream io(ReadFile("/proc/" + std::to_string(pid) + "/io"));
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  ADD_FAILURE() << "no rchar in /proc/" << pid << "/io";
  return 0;
}

// Any three bytes in a row of the secret in the text: enough to give much of it away.
std::optional<std::string> PieceOfSecretIn(std::string_view text, std::string_view secret) {
  for (size_t at = 0; at + 3 <= secret.size(); ++at) {
    if (text.find(secret.substr(at, 3)) != std::string_view::npos) return std::string(secret.substr(at, 3));
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Starting a program and reading its screen.

// The program is started by a shell that records the terminal's settings just before it takes
// the terminal over, in the program's own terminal, and allows no core dumps.
PtyOptions Recorded(const TempDir& dir, const std::vector<std::string>& command,
                    const std::vector<std::string>& environment = {}) {
  PtyOptions options;
  options.argv = {"/bin/sh", "-c", "ulimit -c 0; stty -g </dev/tty >\"$0\" && exec \"$@\"", dir / kSttyBeforeFile};
  options.argv.insert(options.argv.end(), command.begin(), command.end());
  options.env = EnvironmentWith(TerminalEnvironment(kTerm), environment);
  options.cwd = dir.path();
  return options;
}

PtyOptions RecordedMenu(const TempDir& dir) { return Recorded(dir, {QUASTART_PATH}); }

std::string SttyBefore(const TempDir& dir) { return Trimmed(ReadFile(dir / kSttyBeforeFile)); }

// The menu painted again after the commands-th command that printed the marker.
bool AwaitRepaintAfter(PtySession& session, size_t commands) {
  return session.WaitFor(
      [&] {
        return Occurrences(session.Output(), kMarker) >= commands && !ScreenShows(session, kMarker) &&
               MenuShown(session);
      },
      kTimeout);
}

void ExpectMenuShown(const PtySession& session) {
  EXPECT_EQ(MenuDifferences(session, 1), "");
  EXPECT_FALSE(session.GetCursor().visible);
}

bool PromptShown(const VtermScreen& screen) {
  constexpr menu::MenuLayout layout = menu::kMenuLayout;
  const Frame frame = FrameOf(screen);
  return screen.RowText(layout.prompt_row + frame.top).substr(layout.PromptColumn() - 1 + frame.left, 10) ==
         U"PASSWORD :";
}

// From the menu with entry 1 highlighted: entry 2, and its password prompt.
void OpenPasswordPrompt(PtySession& session) {
  session.Type(std::string(kDown) + "\r");
  ASSERT_TRUE(session.WaitFor([&] { return PromptShown(session.screen()); }, kTimeout));
}

// From the menu with entry 1 highlighted: a password that is not the exit one, and the menu back.
void TypeWrongPassword(PtySession& session, std::string_view password) {
  ASSERT_NO_FATAL_FAILURE(OpenPasswordPrompt(session));
  session.Type(std::string(password) + "\r");
  ASSERT_TRUE(session.WaitFor([&] { return !PromptShown(session.screen()) && MenuShown(session); }, kTimeout));
}

// From the menu with entry 1 highlighted: the exit password, and the program's end.
void LeaveWithPassword(PtySession& session, std::string_view password) {
  ASSERT_NO_FATAL_FAILURE(OpenPasswordPrompt(session));
  session.Type(std::string(password) + "\r");
  ASSERT_TRUE(session.WaitForExit(kTimeout));
  EXPECT_EQ(session.ExitStatus(), 0);
}

// The parameters of the last SGR sequence the program wrote; nullopt when it wrote none.
std::optional<std::string> LastSgr(std::string_view output) {
  std::optional<std::string> last;
  for (size_t at = output.find("\x1b["); at != std::string_view::npos; at = output.find("\x1b[", at + 2)) {
    const size_t end = output.find_first_not_of("0123456789;:", at + 2);
    if (end != std::string_view::npos && output[end] == 'm') last = std::string(output.substr(at + 2, end - at - 2));
  }
  return last;
}

// What a user finds after a program ended: the settings as expected, the cursor shown, plain colours,
// and the terminal's own palette if the program set the PC one.
void ExpectTerminalGivenBack(const PtySession& session, const std::string& settings) {
  EXPECT_EQ(session.SttyG(), settings);
  EXPECT_TRUE(session.GetCursor().visible);
  const std::string& output = session.Output();
  const std::optional<std::string> sgr = LastSgr(output);
  EXPECT_TRUE(sgr == "0" || sgr == "") << "last SGR: " << sgr.value_or("(none)");
  const size_t palette_set = output.rfind("\x1b]4;");
  if (palette_set != std::string::npos) {
    const size_t given_back = output.rfind("\x1b]104\a");
    EXPECT_TRUE(given_back != std::string::npos && given_back > palette_set) << "the PC palette was left set";
  }
}

// ---------------------------------------------------------------------------------------------
// The key storm.

// What a terminal may send when people press every key, or when its link garbles them.
class KeyStorm {
 public:
  explicit KeyStorm(uint64_t seed) : random_(seed) {}

  std::string NextKey() {
    std::string key = AnyKey();
    std::ranges::replace(key, kNeverTyped, '$');
    return key;
  }

  size_t Below(size_t bound) { return std::uniform_int_distribution<size_t>(0, bound - 1)(random_); }

 private:
  enum class Kind {
    kAnyByte,
    kPrintable,
    kEnter,
    kArrow,
    kControl,
    kKnownSequence,
    kRandomSequence,
    kBrokenSequence,
    kUtf8,
    kBadUtf8,
    kString,
    kMouse,
    kEightBit,
    kReply
  };
  struct Weight {
    Kind kind;
    int weight;
  };
  static constexpr std::array<Weight, 14> kWeights = {{
      {Kind::kAnyByte, 14},
      {Kind::kPrintable, 18},
      {Kind::kEnter, 5},
      {Kind::kArrow, 4},
      {Kind::kControl, 12},
      {Kind::kKnownSequence, 22},
      {Kind::kRandomSequence, 8},
      {Kind::kBrokenSequence, 6},
      {Kind::kUtf8, 8},
      {Kind::kBadUtf8, 5},
      {Kind::kString, 4},
      {Kind::kMouse, 5},
      {Kind::kEightBit, 4},
      {Kind::kReply, 4},
  }};

  // The break, flow-control, editing and line keys, Esc and NUL.
  static constexpr std::string_view kControls{
      "\x03\x1a\x1c\x13\x11\x04\x1b\x09\x7f\x08\x00\x0a\x0d\x15\x17\x12\x0f\x16\x10\x1d", 20};
  // Sequences of xterm, the Linux console, rxvt and kitty, and reports that are no keys.
  static constexpr std::array<std::string_view, 36> kSequences = {
      "\x1b[A",     "\x1b[B",    "\x1b[C",     "\x1b[D",      "\x1bOA",       "\x1bOB",
      "\x1b[H",     "\x1b[F",    "\x1b[1;5A",  "\x1b[1;3B",   "\x1b[2~",      "\x1b[3~",
      "\x1b[5~",    "\x1b[6~",   "\x1bOP",     "\x1bOS",      "\x1b[15~",     "\x1b[24~",
      "\x1b[24;2~", "\x1b[[A",   "\x1b[[E",    "\x1b[3$",     "\x1b[5^",      "\x1b[97;5u",
      "\x1b[13;3u", "\x1bx",     "\x1b\x1b[A", "\x1b[12;40R", "\x1b[?5;6;1R", "\x1b[<0;10;5M",
      "\x1b[M !!",  "\x1b[200~", "\x1b[201~",  "\x1b\r",      "\x1b\x7f",     "\x1b[1;2R",
  };

  struct CodeRange {
    char32_t first;
    char32_t last;
  };
  static constexpr std::array<CodeRange, 6> kCodeRanges = {{
      {0xA0, 0xFF},         // Latin-1, the German letters among them
      {0x2500, 0x25A0},     // box drawing and shades
      {0x391, 0x3C9},       // Greek
      {0x80, 0x7FF},        // any two-byte form
      {0xE000, 0xFFFD},     // three-byte forms above the surrogates
      {0x10000, 0x10FFFF},  // four-byte forms
  }};
  static constexpr std::array<std::string_view, 9> kBadUtf8 = {
      "\x80", "\xBF", "\xC3", "\xE2\x94", "\xC0\xA3", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF\xFE",
  };

  // Control strings: OSC, DCS, APC, PM and SOS, in their 7- and 8-bit forms.
  static constexpr std::array<std::string_view, 7> kStringStarts = {"\x1b]", "\x1bP", "\x1b_", "\x1b^",
                                                                    "\x1bX", "\x9d",  "\x90"};
  static constexpr std::array<std::string_view, 4> kStringEnds = {"\x07", "\x1b\\", "\x9c", ""};
  // Replies a terminal sends to queries: device attributes, mode reports, keyboard flags, a colour.
  static constexpr std::array<std::string_view, 7> kReplies = {
      "\x1b[?64;1;2;6;9;15;22c",
      "\x1b[?6c",
      "\x1b[?2026;2$y",
      "\x1b[?1u",
      "\x1b]4;6;rgb:aaaa/5555/0000\x07",
      "\x1b]4;6;rgb:aaaa/5555/0000\x1b\\",
      "\x1b[>41;390;0c",
  };

  std::string MouseReport() {
    const int button = static_cast<int>(Below(96));
    const int column = 1 + static_cast<int>(Below(300));
    const int row = 1 + static_cast<int>(Below(100));
    switch (Below(4)) {
      case 0:  // X10: three bytes offset by 32, whatever they come to
        return std::string("\x1b[M") + static_cast<char>(32 + button) + static_cast<char>(32 + column % 224) +
               static_cast<char>(32 + row);
      case 1:  // UTF-8 coordinates (1005)
        return "\x1b[M" + std::string(1, static_cast<char>(32 + button)) + console::EncodeUtf8(32 + column) +
               console::EncodeUtf8(32 + row);
      case 2:  // SGR (1006)
        return "\x1b[<" + std::to_string(button) + ";" + std::to_string(column) + ";" + std::to_string(row) +
               (Below(2) == 0 ? "M" : "m");
      default:  // urxvt (1015)
        return "\x1b[" + std::to_string(32 + button) + ";" + std::to_string(column) + ";" + std::to_string(row) + "M";
    }
  }

  char Byte(int first, int last) { return static_cast<char>(std::uniform_int_distribution<int>(first, last)(random_)); }

  std::string RandomParameters(size_t count) {
    std::string bytes;
    for (size_t i = 0; i < count; ++i) bytes += Byte(0x30, 0x3F);
    return bytes;
  }

  std::string AnyKey() {
    int total = 0;
    for (const Weight& w : kWeights) total += w.weight;
    int pick = std::uniform_int_distribution<int>(0, total - 1)(random_);
    Kind kind = kWeights[0].kind;
    for (const Weight& w : kWeights) {
      if (pick < w.weight) {
        kind = w.kind;
        break;
      }
      pick -= w.weight;
    }
    switch (kind) {
      case Kind::kAnyByte:
        return std::string(1, Byte(0, 255));
      case Kind::kPrintable:
        return std::string(1, Byte(0x20, 0x7E));
      case Kind::kEnter:
        return "\r";
      case Kind::kArrow:
        return Below(2) == 0 ? "\x1b[A" : "\x1b[B";
      case Kind::kControl:
        return std::string(1, kControls[Below(kControls.size())]);
      case Kind::kKnownSequence:
        return std::string(kSequences[Below(kSequences.size())]);
      case Kind::kRandomSequence: {
        std::string bytes = Below(2) == 0 ? "\x1b[" : "\x1bO";
        bytes += RandomParameters(Below(9));
        for (size_t i = Below(3); i > 0; --i) bytes += Byte(0x20, 0x2F);
        return bytes + Byte(0x40, 0x7E);
      }
      case Kind::kBrokenSequence: {
        // Cut off, broken by a byte that cannot be inside it, or longer than any key's.
        std::string bytes = "\x1b[" + RandomParameters(Below(6));
        switch (Below(3)) {
          case 0:
            return bytes;
          case 1:
            return bytes + (Below(2) == 0 ? Byte(0x00, 0x1F) : Byte(0x80, 0xFF));
          default:
            return bytes + RandomParameters(60 + Below(40)) + Byte(0x40, 0x7E);
        }
      }
      case Kind::kUtf8: {
        const CodeRange& range = kCodeRanges[Below(kCodeRanges.size())];
        return console::EncodeUtf8(std::uniform_int_distribution<uint32_t>(range.first, range.last)(random_));
      }
      case Kind::kBadUtf8:
        return std::string(kBadUtf8[Below(kBadUtf8.size())]);
      case Kind::kString: {
        std::string bytes(kStringStarts[Below(kStringStarts.size())]);
        for (size_t i = Below(40); i > 0; --i) bytes += Byte(0x20, 0x7E);
        return bytes + std::string(kStringEnds[Below(kStringEnds.size())]);
      }
      case Kind::kMouse:
        return MouseReport();
      case Kind::kEightBit: {
        // A lone C1 control, or an 8-bit CSI sequence.
        if (Below(2) == 0) return std::string(1, Byte(0x80, 0x9F));
        return "\x9b" + RandomParameters(Below(5)) + Byte(0x40, 0x7E);
      }
      case Kind::kReply:
        return std::string(kReplies[Below(kReplies.size())]);
    }
    return {};
  }

  std::mt19937_64 random_;
};

constexpr size_t kStormKeys = 100000;
constexpr size_t kMostKeysPerChunk = 32;
constexpr size_t kKeysBetweenStops = 2000;
constexpr auto kNotReadFor = 3000ms;
constexpr int kPromptRow = menu::kMenuLayout.prompt_row;
constexpr int kFirstDotColumn = menu::kMenuLayout.DotColumn(1);
constexpr int kLastDotColumn = menu::kMenuLayout.DotColumn(menu::kMenuLayout.most_dots);
constexpr char32_t kShade = U'\u2593';

// What is wrong with the password prompt, if it is shown: anything but dots and the background
// in columns 62-69, anything but the background beyond, or a gap of two columns before a dot,
// which only a key string longer than two bytes could leave.
std::optional<std::string> PromptFault(const VtermScreen& screen) {
  if (!PromptShown(screen)) return std::nullopt;
  const std::u32string row = screen.RowText(kPromptRow);
  int previous_dot = kFirstDotColumn - 1;
  for (int col = kFirstDotColumn; col <= screen.cols(); ++col) {
    const char32_t glyph = row[col - 1];
    const bool dot = glyph == U'.';
    std::ostringstream fault;
    fault << "prompt column " << col << " shows U+" << std::hex << static_cast<uint32_t>(glyph);
    if (col > kLastDotColumn && glyph != kShade) return fault.str();
    if (col <= kLastDotColumn && !dot && glyph != kShade) return fault.str();
    if (dot && col - previous_dot > 2) return fault.str() + " after a gap of more than one column";
    if (dot) previous_dot = col;
  }
  return std::nullopt;
}

struct DotAudit {
  size_t prompt_dots = 0;
  std::optional<std::string> fault;
};

// Every dot the program drew, checked on a replay of its output at the moment it was drawn, so
// that no state between two looks at the live screen goes unseen.
DotAudit AuditPromptDots(std::string_view output) {
  VtermScreen replay(25, 80, nullptr);
  DotAudit audit;
  size_t start = 0;
  for (size_t dot = output.find('.'); dot != std::string_view::npos; dot = output.find('.', start)) {
    replay.Feed(output.substr(start, dot + 1 - start));
    start = dot + 1;
    if (!PromptShown(replay)) continue;
    ++audit.prompt_dots;
    if (std::optional<std::string> fault = PromptFault(replay)) {
      audit.fault = *fault + " at output byte " + std::to_string(dot);
      return audit;
    }
  }
  return audit;
}

// The bytes typed and not yet read by the program, asked of the terminal's own side.
class InputQueue {
 public:
  explicit InputQueue(const std::string& slave_name) : fd_(open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error("cannot open " + slave_name);
  }
  ~InputQueue() { close(fd_); }
  InputQueue(const InputQueue&) = delete;
  InputQueue& operator=(const InputQueue&) = delete;

  int Waiting() const {
    int count = 0;
    return ioctl(fd_, FIONREAD, &count) == 0 ? count : 0;
  }

 private:
  int fd_;
};

// The highlight bar on `entry`, wherever the grid stands.
bool HighlightOn(const PtySession& session, int entry) {
  constexpr int kCyan = 3;  // background 11 shows as cyan
  const Frame frame = FrameOf(session);
  return session.Cell(10 + entry + frame.top, 29 + frame.left).bg == kCyan;
}

// Once typing stops the menu answers: Down moves the bar, Up moves it back. The goal is a second; the
// bound is wider so that a loaded machine cannot fail it, and a freeze (which is for ever) still does.
// The time it took is printed.
void ExpectMenuAnswersDown(PtySession& session) {
  constexpr auto kAnswerBound = 3000ms;
  ExpectMenuShown(session);
  ASSERT_TRUE(HighlightOn(session, 1));
  const auto typed = Clock::now();
  session.Type(kDown);
  EXPECT_TRUE(session.WaitFor([&] { return HighlightOn(session, 2); }, kAnswerBound)) << "Down was not answered";
  const auto answered = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - typed);
  testing::Test::RecordProperty("down_answered_ms", std::to_string(answered.count()));
  if (answered > 1000ms) std::cout << "[ answer   ] Down took " << answered.count() << " ms" << std::endl;
  session.Type("\x1b[A");
  EXPECT_TRUE(session.WaitFor([&] { return HighlightOn(session, 1); }, kAnswerBound));
}

// Fixed seeds, so that every run of the tests types the same storms; QUA_STORM_SEED picks another,
// "random" one from the clock.
std::vector<uint64_t> StormSeeds(std::vector<uint64_t> fixed) {
  const char* asked = std::getenv("QUA_STORM_SEED");
  if (asked == nullptr) return fixed;
  if (std::string_view(asked) == "random") {
    return {static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count())};
  }
  return {std::stoull(asked)};
}

struct StormCase {
  const char* name;
  const char* game;  // the launch file's game line
  bool ctrl_s;       // Ctrl+S among the keys
  size_t keys;
  // Each wrong password costs the menu a second, so a long storm is typed in slices, each into a menu
  // of its own and run side by side: slice k types keys k * keys / slices onwards of the same storm.
  size_t slices = 1;
  size_t most_bytes = 0;       // bursts of up to this many bytes; 0: up to kMostKeysPerChunk keys
  bool stops_reading = false;  // now and then the terminal reads nothing for seconds
};

// Typed into the terminal for a while without reading what the program writes, as a stuck terminal
// still passes on keys; the rest of the bytes is dropped once the time is up.
void TypeWhileNotReading(const PtySession& session, std::string_view bytes, Clock::time_point until) {
  while (!bytes.empty() && Clock::now() < until) {
    const ssize_t n = write(session.master_fd(), bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else {
      std::this_thread::sleep_for(1ms);
    }
  }
}

// Instant games, so that the keys reach the menu's own loops; and games that run a moment, so that
// keys land in every hand-over and take-back, with and without the flow-control key.
const StormCase kStorms[] = {
    {"instant_games", "true", true, 100000, 20},
    {"running_games", "./game.sh", true, 6000},
    {"running_games_without_ctrl_s", "./game.sh", false, 6000},
    {"bursts_of_up_to_4096_bytes", "./game.sh", true, 20000, 1, 4096},
    {"terminal_stops_reading", "./game.sh", true, 8000, 1, 4096, true},
};

struct StormSlice {
  const StormCase* storm;
  size_t slice;
};

void PrintTo(const StormSlice& slice, std::ostream* os) { *os << slice.storm->name << " slice " << slice.slice + 1; }

std::vector<StormSlice> StormSlices() {
  std::vector<StormSlice> slices;
  for (const StormCase& storm : kStorms) {
    for (size_t slice = 0; slice < storm.slices; ++slice) slices.push_back({&storm, slice});
  }
  return slices;
}

// Long enough for the menu to be back after a wrong password: the keys typed meanwhile wait for it.
constexpr auto kPastWrongPassword = menu::kWrongPasswordDelay + 500ms;

class RobustStorm : public testing::TestWithParam<std::tuple<StormSlice, uint64_t>> {};

TEST_P(RobustStorm, MenuSurvivesRandomKeysAndAnswersAfterwards) {
  const auto& [slice, seed] = GetParam();
  const StormCase& c = *slice.storm;
  const size_t first_key = slice.slice * c.keys / c.slices;
  const size_t end_key = (slice.slice + 1) * c.keys / c.slices;
  std::cout << "[ storm    ] " << c.name << " seed " << seed << " keys " << first_key << " to " << end_key
            << " (replay with QUA_STORM_SEED=" << seed << ")" << std::endl;
  RecordProperty("storm_seed", std::to_string(seed));
  SCOPED_TRACE(testing::Message() << "QUA_STORM_SEED=" << seed);

  TempDir dir(kDirPrefix);
  WriteScript(dir, "game.sh", "echo x >> runs; sleep 0.02");
  WriteFile(dir / kLaunchFile, LaunchLines(c.game, kPassword, "true"));
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));

  KeyStorm storm(seed);
  size_t keys = 0;
  size_t bytes = 0;
  size_t prompts_seen = 0;
  size_t stops = 0;
  {
    const InputQueue queue(session.slave_name());
    size_t next_stop = first_key + kKeysBetweenStops;
    while (keys < end_key) {
      const bool typed = keys >= first_key;
      std::string chunk;
      const size_t most_bytes = c.most_bytes == 0 ? SIZE_MAX : 1 + storm.Below(c.most_bytes);
      for (size_t n = c.most_bytes == 0 ? 1 + storm.Below(kMostKeysPerChunk) : SIZE_MAX;
           n > 0 && keys < end_key && chunk.size() < most_bytes; --n, ++keys) {
        std::string key = storm.NextKey();
        if (!c.ctrl_s) std::erase(key, '\x13');
        chunk += key;
      }
      if (!typed) continue;
      bytes += chunk.size();
      if (c.stops_reading && keys >= next_stop) {
        // Keys and arrows go on while nothing is read, until the output has filled the terminal.
        next_stop += kKeysBetweenStops;
        ++stops;
        const auto until = Clock::now() + kNotReadFor;
        TypeWhileNotReading(session, chunk, until);
        while (Clock::now() < until) TypeWhileNotReading(session, "\x1b[B\x1b[A", until);
        continue;
      }
      session.Type(chunk);
      // Typed at the pace the menu reads, so that it sees the keys instead of flushing a backlog;
      // while a command runs they wait, and are flushed after it as any typed then. A prompt on the
      // screen may be a wrong password's pause.
      const auto patience = Clock::now() + (PromptShown(session.screen()) ? kPastWrongPassword : 100ms);
      do {
        session.Pump(1ms);
      } while (queue.Waiting() > 0 && Clock::now() < patience);
      ASSERT_FALSE(session.ExitStatus()) << "the menu ended with status " << *session.ExitStatus() << " after " << keys
                                         << " keys";
      const std::optional<std::string> fault = PromptFault(session.screen());
      ASSERT_FALSE(fault) << *fault << " after " << keys << " keys";
      if (PromptShown(session.screen())) ++prompts_seen;
    }
  }
  const DotAudit audit = AuditPromptDots(session.Output());
  // Each command ends with a cursor query, and so does the start.
  const size_t commands = Occurrences(session.Output(), "\x1b[6n") - 1;
  std::cout << "[ storm    ] " << keys - first_key << " keys in " << bytes << " bytes; " << commands
            << " commands run (" << ReadFile(dir / "runs").size() / 2 << " games); the prompt seen live "
            << prompts_seen << " times; " << audit.prompt_dots << " prompt dots checked in the replay; " << stops
            << " times not read for " << kNotReadFor.count() << " ms" << std::endl;
  RecordProperty("storm_keys", std::to_string(keys - first_key));
  RecordProperty("storm_commands", std::to_string(commands));
  RecordProperty("storm_prompt_dots", std::to_string(audit.prompt_dots));
  EXPECT_FALSE(audit.fault) << *audit.fault;
  EXPECT_GT(commands, 0u) << "the storm never ran a command";

  // Whatever the storm left half done is finished: a prompt takes Enter, a chosen entry runs.
  PumpUntilQuiet(session, kPastWrongPassword);
  ASSERT_FALSE(session.ExitStatus());
  const std::optional<ProcessStat> stat = ReadProcessStat(session.pid());
  ASSERT_TRUE(stat);
  EXPECT_NE(stat->state, 'T') << "the menu is stopped";
  if (PromptShown(session.screen())) {
    session.Type("\r");
    ASSERT_TRUE(session.WaitFor([&] { return !PromptShown(session.screen()); }, kTimeout));
    PumpUntilQuiet(session, 300ms);
  }
  if (!HighlightOn(session, 1)) {
    // Back to the first entry from wherever the storm left the bar.
    for (int i = 0; i < 2 && !HighlightOn(session, 1); ++i) {
      session.Type("\x1b[A");
      PumpUntilQuiet(session, 100ms);
    }
  }
  if (!MenuShown(session)) {
    // Keys typed while a game ran are echoed by the user's own settings, and one can stand beside the
    // repaint that follows; one more game with nothing typed, and the menu is painted from nothing.
    const size_t queries = Occurrences(session.Output(), "\x1b[6n");
    session.Type("\r");
    ASSERT_TRUE(session.WaitFor([&] { return Occurrences(session.Output(), "\x1b[6n") > queries; }, kTimeout));
    PumpUntilQuiet(session, 300ms);
  }
  ASSERT_NO_FATAL_FAILURE(ExpectMenuAnswersDown(session));
  EXPECT_NE(session.RowUtf8(2).find("Z A H L E N - Q U A R T O N"), std::string::npos);

  LeaveWithPassword(session, kPassword);
  ExpectTerminalGivenBack(session, SttyBefore(dir));
}

INSTANTIATE_TEST_SUITE_P(Storms, RobustStorm,
                         testing::Combine(testing::ValuesIn(StormSlices()),
                                          testing::ValuesIn(StormSeeds({20261225, 7}))),
                         [](const testing::TestParamInfo<std::tuple<StormSlice, uint64_t>>& case_info) {
                           const StormSlice& slice = std::get<0>(case_info.param);
                           std::string name =
                               std::string(slice.storm->name) + "_seed_" + std::to_string(std::get<1>(case_info.param));
                           if (slice.storm->slices > 1) name += "_slice_" + std::to_string(slice.slice + 1);
                           return name;
                         });

// Flow control with the user's settings in force, in the moments the menu hands the terminal over.
class RobustFlowControl : public testing::Test {
 protected:
  void SetUp() override {
    // A game that prints nothing, so that only the menu's own output could be stopped.
    WriteGame(dir_, "echo x >> runs; sleep 0.1");
    session_.emplace(RecordedMenu(dir_));
    ASSERT_TRUE(AwaitMenu(*session_));
  }
  size_t Runs() const { return ReadFile(dir_ / "runs").size() / 2; }
  // The take-back of the runs-th command is done once its cursor query went out, the menu is back and
  // the repaint has ended: keys typed before the repaint are flushed, as any typed during a command.
  bool AwaitTakeBack(size_t runs) {
    const bool back = session_->WaitFor(
        [&] { return Occurrences(session_->Output(), "\x1b[6n") >= runs + 1 && MenuShown(*session_); }, kTimeout);
    PumpUntilQuiet(*session_, 150ms);
    return back && MenuShown(*session_);
  }

  TempDir dir_{kDirPrefix};
  std::optional<PtySession> session_;
};

TEST_F(RobustFlowControl, CtrlSHeldWhileAGameStartsFreezesNothing) {
  session_->Type("\r");
  for (int i = 0; i < 50; ++i) {
    session_->Type("\x13");
    session_->Pump(10ms);
  }
  ASSERT_TRUE(AwaitTakeBack(1));
  PumpUntilQuiet(*session_, 300ms);
  ASSERT_NO_FATAL_FAILURE(ExpectMenuAnswersDown(*session_));
  LeaveWithPassword(*session_, kPassword);
  ExpectTerminalGivenBack(*session_, SttyBefore(dir_));
}

TEST_F(RobustFlowControl, CtrlSJustAfterEnterFreezesNothing) {
  size_t runs = 0;
  for (int delay_ms = 0; delay_ms <= 4; ++delay_ms) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      SCOPED_TRACE(testing::Message() << "Ctrl+S " << delay_ms << " ms after Enter, attempt " << attempt);
      session_->Type("\r");
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
      session_->Type("\x13");
      ASSERT_TRUE(AwaitTakeBack(++runs)) << "the menu did not come back";
      ASSERT_NO_FATAL_FAILURE(ExpectMenuAnswersDown(*session_));
    }
  }
  EXPECT_EQ(Runs(), runs);
  LeaveWithPassword(*session_, kPassword);
  ExpectTerminalGivenBack(*session_, SttyBefore(dir_));
}

// ---------------------------------------------------------------------------------------------
// Every way a program ends.

enum class Way { kExitPassword, kKeyPrompt, kInputEnd, kSignal, kCrash };

struct EndingCase {
  const char* name;
  const char* program;
  const char* argument;  // nullptr: none
  Way way;
  int signal;  // for kSignal
  int status;
};

const EndingCase kEndings[] = {
    {"quastart_password", QUASTART_PATH, nullptr, Way::kExitPassword, 0, 0},
    {"quastart_error_after_key_prompt", QUASTART_PATH, nullptr, Way::kKeyPrompt, 0, 0},
    {"quastart_end_of_redirected_input", QUASTART_PATH, nullptr, Way::kInputEnd, 0, 0},
    {"quastart_sigterm", QUASTART_PATH, nullptr, Way::kSignal, SIGTERM, 128 + SIGTERM},
    {"quastart_sighup", QUASTART_PATH, nullptr, Way::kSignal, SIGHUP, 128 + SIGHUP},
    {"quastart_sigquit", QUASTART_PATH, nullptr, Way::kSignal, SIGQUIT, 128 + SIGQUIT},
    {"quastart_sigint", QUASTART_PATH, nullptr, Way::kSignal, SIGINT, 128 + SIGINT},
    {"quafinal_sigterm", QUAFINAL_PATH, nullptr, Way::kSignal, SIGTERM, 128 + SIGTERM},
    {"quafinal_sighup", QUAFINAL_PATH, nullptr, Way::kSignal, SIGHUP, 128 + SIGHUP},
    {"quafinal_sigquit", QUAFINAL_PATH, nullptr, Way::kSignal, SIGQUIT, 128 + SIGQUIT},
    {"quafinal_sigint", QUAFINAL_PATH, nullptr, Way::kSignal, SIGINT, 128 + SIGINT},
    {"crash_null_write", CRASH_ON_PURPOSE_PATH, "segv", Way::kCrash, 0, 128 + SIGSEGV},
    {"crash_abort", CRASH_ON_PURPOSE_PATH, "abort", Way::kCrash, 0, 128 + SIGABRT},
    {"crash_stack_overflow", CRASH_ON_PURPOSE_PATH, "stack", Way::kCrash, 0, 255},
};

// Each way out on a terminal whose palette the programs leave alone, and on one where they set it.
class RobustEnding : public testing::TestWithParam<std::tuple<EndingCase, const char*>> {};

TEST_P(RobustEnding, TerminalIsGivenBackAsItWas) {
  const EndingCase& c = std::get<0>(GetParam());
  const std::string term = std::get<1>(GetParam());
  TempDir dir(kDirPrefix);
  if (c.way != Way::kKeyPrompt) WriteFile(dir / kLaunchFile, LaunchLines("true", kPassword, "true"));
  std::vector<std::string> command = {c.program};
  if (c.argument != nullptr) command.emplace_back(c.argument);
  PtyOptions options = Recorded(dir, command, {"TERM=" + term});
  if (c.way == Way::kInputEnd) {
    options.stdin_is_pty = false;
    options.stdin_file = dir / "keys";
    WriteFile(options.stdin_file, std::string(kDown) + "\r");
  }
  PtySession session(options);
  const bool menu = std::string_view(c.program) == QUASTART_PATH;
  // Taken over: the menu painted, or the terminal out of the settings it had before; the palette set
  // where there is one to set.
  const auto taken_over = [&] {
    if (term == "xterm" && session.Output().find("\x1b]4;") == std::string::npos) return false;
    if (menu) return MenuShown(session);
    return !session.Output().empty() && session.SttyG() != SttyBefore(dir);
  };

  switch (c.way) {
    case Way::kExitPassword:
      ASSERT_TRUE(session.WaitFor(taken_over, kTimeout));
      LeaveWithPassword(session, kPassword);
      break;
    case Way::kKeyPrompt:
      ASSERT_TRUE(session.WaitFor(taken_over, kTimeout));
      session.Type("\r");
      ASSERT_TRUE(session.WaitForText(13, 1, U"Datei nicht gefunden in Modul QUASTART", kTimeout));
      ASSERT_TRUE(session.WaitForText(15, 1, U"Beliebige Taste zum Fortsetzen dr\u00fccken", kTimeout));
      ASSERT_TRUE(AnswerKeyPrompt(session));
      break;
    case Way::kSignal:
      ASSERT_TRUE(session.WaitFor(taken_over, kTimeout));
      ASSERT_TRUE(session.Signal(c.signal)) << session.last_error();
      ASSERT_TRUE(session.WaitForExit(kTimeout));
      break;
    case Way::kInputEnd:
    case Way::kCrash:
      ASSERT_TRUE(session.WaitForExit(kTimeout));
      break;
  }
  EXPECT_EQ(session.ExitStatus(), c.status);
  ExpectTerminalGivenBack(session, SttyBefore(dir));
  if (term == "xterm") {
    EXPECT_NE(session.Output().find("\x1b]4;"), std::string::npos) << "no PC palette set";
  }
}

std::string EndingName(const testing::TestParamInfo<std::tuple<EndingCase, const char*>>& case_info) {
  const std::string term = std::get<1>(case_info.param);
  return std::string(std::get<0>(case_info.param).name) + (term == "xterm" ? "_16_colours" : "");
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, RobustEnding,
                         testing::Combine(testing::ValuesIn(kEndings), testing::Values("xterm-256color", "xterm")),
                         EndingName);

// Every other signal whose default action ends a process, for both programs, on a terminal whose
// palette they set: each gives the terminal back and ends by its signal.
std::vector<EndingCase> SignalEndings() {
  struct NamedSignal {
    const char* name;
    int sig;
  };
  const NamedSignal signals[] = {
      {"sigusr1", SIGUSR1},   {"sigusr2", SIGUSR2},   {"sigalrm", SIGALRM}, {"sigvtalrm", SIGVTALRM},
      {"sigprof", SIGPROF},   {"sigxcpu", SIGXCPU},   {"sigxfsz", SIGXFSZ}, {"sigio", SIGIO},
      {"sigpwr", SIGPWR},     {"sigsys", SIGSYS},     {"sigtrap", SIGTRAP}, {"sigstkflt", SIGSTKFLT},
      {"sigrtmin", SIGRTMIN}, {"sigrtmax", SIGRTMAX},
  };
  static std::deque<std::string> names;  // the cases keep pointers to them
  std::vector<EndingCase> cases;
  for (const auto& [program, prefix] : {std::pair{QUASTART_PATH, "quastart_"}, std::pair{QUAFINAL_PATH, "quafinal_"}}) {
    for (const NamedSignal& signal : signals) {
      names.push_back(prefix + std::string(signal.name));
      cases.push_back({names.back().c_str(), program, nullptr, Way::kSignal, signal.sig, 128 + signal.sig});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EverySignal, RobustEnding,
                         testing::Combine(testing::ValuesIn(SignalEndings()), testing::Values("xterm")), EndingName);

constexpr std::string_view kStackReport =
    "\r\nLaufzeitfehler R6000\r\n- Stapel\xC3\xBC"
    "berlauf\r\n";

TEST(RobustCrash, StackOverflowReportsR6000OnTheTerminal) {
  TempDir dir(kDirPrefix);
  PtySession session(Recorded(dir, {CRASH_ON_PURPOSE_PATH, "stack"}));
  ASSERT_TRUE(session.WaitForExit(kTimeout));
  EXPECT_EQ(session.ExitStatus(), 255);
  // The report follows the painted screen, each of its lines from column 1.
  int report_row = 0;
  for (int row = 1; row < session.screen().rows() && report_row == 0; ++row) {
    if (session.RowUtf8(row).starts_with("Laufzeitfehler R6000 ")) report_row = row;
  }
  ASSERT_NE(report_row, 0) << "no R6000 report on the screen";
  EXPECT_TRUE(session.RowUtf8(report_row + 1)
                  .starts_with("- Stapel\xC3\xBC"
                               "berlauf "));
  EXPECT_TRUE(ScreenShows(session, "Absturz mit Absicht"));
}

// An exception nobody raised on purpose (from the standard library) ends through the same report as
// every fatal error, never through std::terminate.
TEST(RobustCrash, LibraryExceptionIsReportedAsAnInternalError) {
  TempDir dir(kDirPrefix);
  PtySession session(Recorded(dir, {CRASH_ON_PURPOSE_PATH, "exception"}));
  ASSERT_TRUE(session.WaitFor([&] { return ScreenShows(session, "Beliebige Taste zum Fortsetzen"); }, kTimeout));
  EXPECT_TRUE(ScreenShows(session, "Interner Fehler in Modul QUASTART an Adresse "));
  ASSERT_TRUE(AnswerKeyPrompt(session));
  EXPECT_EQ(session.ExitStatus(), 0);
  ExpectTerminalGivenBack(session, SttyBefore(dir));
}

TEST(RobustCrash, StackOverflowReportGoesToRedirectedOutputExactly) {
  TempDir dir(kDirPrefix);
  PtyOptions options = Recorded(dir, {CRASH_ON_PURPOSE_PATH, "stack"});
  options.stdout_is_pty = false;
  options.stdout_file = dir / "report";
  PtySession session(options);
  ASSERT_TRUE(session.WaitForExit(kTimeout));
  EXPECT_EQ(session.ExitStatus(), 255);
  EXPECT_EQ(ReadFile(options.stdout_file), kStackReport);
  // The screen was still the terminal, and is given back.
  EXPECT_TRUE(ScreenShows(session, "Absturz mit Absicht"));
  ExpectTerminalGivenBack(session, SttyBefore(dir));
}

// ---------------------------------------------------------------------------------------------
// Faults around a command.

// A game that runs until told to stop; it prints the marker and where to find it.
constexpr std::string_view kLoopingGame =
    "printf SPIEL; echo $$ > game.pid\n"
    "while [ ! -e game.stop ]; do sleep 0.02; done\n"
    "echo done > game.done";

pid_t WaitForGamePid(PtySession& session, const TempDir& dir) {
  std::string pid;
  EXPECT_TRUE(PollUntil(
      session,
      [&] {
        pid = ReadFile(dir / "game.pid");
        return pid.ends_with('\n') && ScreenShows(session, kMarker);
      },
      kTimeout));
  return pid.empty() ? -1 : std::stoi(pid);
}

struct BreakKeyCase {
  const char* name;
  const char* key;
  bool ends_the_game;
};

const BreakKeyCase kBreakKeys[] = {
    {"ctrl_c", "\x03", true},
    {"ctrl_backslash", "\x1c", true},
    {"ctrl_z", "\x1a", false},
};

class RobustBreakKey : public testing::TestWithParam<BreakKeyCase> {};

TEST_P(RobustBreakKey, ActsOnTheGameNeverOnTheMenu) {
  const BreakKeyCase& c = GetParam();
  TempDir dir(kDirPrefix);
  WriteGame(dir, kLoopingGame);
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  session.Type("\r");
  const pid_t game = WaitForGamePid(session, dir);
  ASSERT_GT(game, 0);

  session.Type(c.key);
  if (c.ends_the_game) {
    EXPECT_TRUE(AwaitRepaintAfter(session, 1));
    EXPECT_TRUE(GoneWithin(game, 1000ms));
    EXPECT_FALSE(std::filesystem::exists(dir / "game.done"));
  } else {
    // The menu continues the stopped game at once: a settle pump, then nothing may be stopped.
    session.Pump(200ms);
    for (const char state : GroupStates(game)) EXPECT_NE(state, 'T') << "a process of the game is stopped";
    EXPECT_TRUE(ScreenShows(session, kMarker)) << "the menu came back while the game still ran";
    WriteFile(dir / "game.stop", "");
    EXPECT_TRUE(AwaitRepaintAfter(session, 1));
    EXPECT_TRUE(std::filesystem::exists(dir / "game.done"));
  }
  ASSERT_FALSE(session.ExitStatus());
  const std::optional<ProcessStat> menu = ReadProcessStat(session.pid());
  ASSERT_TRUE(menu);
  EXPECT_NE(menu->state, 'T');
  LeaveWithPassword(session, kPassword);
  ExpectTerminalGivenBack(session, SttyBefore(dir));
}

INSTANTIATE_TEST_SUITE_P(TypedIntoTheGame, RobustBreakKey, testing::ValuesIn(kBreakKeys),
                         [](const testing::TestParamInfo<BreakKeyCase>& case_info) { return case_info.param.name; });

struct ChildLeftCase {
  const char* name;
  const char* script;
  bool settings_changed;  // the script saved the settings it left in child_stty
};

const ChildLeftCase kChildLeft[] = {
    {"killed_by_sigkill", "printf SPIEL; kill -9 $$", false},
    {"raw_mode", "stty raw -echo; stty -g > child_stty; printf SPIEL", true},
    {"cursor_hidden", "printf 'SPIEL\\033[?25l'", false},
    {"red_background", "printf '\\033[41;33mSPIEL'", false},
    {"everything_at_once", "stty raw -echo; stty -g > child_stty; printf '\\033[?25l\\033[44mSPIEL\\033[2J'", true},
    {"new_break_settings", "stty -echoctl intr ^X susp ^Y; stty -g > child_stty; printf SPIEL", true},
};

class RobustChildLeft : public testing::TestWithParam<ChildLeftCase> {};

TEST_P(RobustChildLeft, MenuPaintsAndGivesBackTheSettingsInForce) {
  const ChildLeftCase& c = GetParam();
  TempDir dir(kDirPrefix);
  WriteGame(dir, c.script);
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  session.Type("\r");
  EXPECT_TRUE(AwaitRepaintAfter(session, 1));
  ExpectMenuShown(session);

  // The menu still works: the highlight goes down and up again.
  session.Type(kDown);
  EXPECT_TRUE(session.WaitFor([&] { return session.Cell(12, 35).bg == 3 && session.Cell(11, 35).bg == 7; }, kTimeout));
  session.Type("\x1b[A");
  EXPECT_TRUE(AwaitMenu(session));
  const std::string before = SttyBefore(dir);
  LeaveWithPassword(session, kPassword);
  const std::string expected = c.settings_changed ? Trimmed(ReadFile(dir / "child_stty")) : before;
  if (c.settings_changed) {
    EXPECT_NE(expected, before);
  }
  ExpectTerminalGivenBack(session, expected);
}

INSTANTIATE_TEST_SUITE_P(AfterTheCommand, RobustChildLeft, testing::ValuesIn(kChildLeft),
                         [](const testing::TestParamInfo<ChildLeftCase>& case_info) { return case_info.param.name; });

// A process of its own that keeps typing into the terminal while the test reads the screen, so
// that keys arrive at every moment, also in the microseconds around a command's start and end.
class Hammer {
 public:
  Hammer(int master_fd, std::string_view keys, std::chrono::microseconds pause) : pid_(fork()) {
    if (pid_ != 0) return;
    const timespec interval{0, static_cast<long>(pause.count()) * 1000};
    for (;;) {  // until killed; only async-signal-safe calls after the fork
      [[maybe_unused]] const ssize_t written = write(master_fd, keys.data(), keys.size());
      nanosleep(&interval, nullptr);
    }
  }
  ~Hammer() { Stop(); }
  Hammer(const Hammer&) = delete;
  Hammer& operator=(const Hammer&) = delete;

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_;
};

TEST(RobustBreakKeys, HammeredWhileCommandsStartAndEndNeverEndTheMenu) {
  TempDir dir(kDirPrefix);
  WriteFile(dir / kLaunchFile, LaunchLines("true", kPassword, "true"));
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  {
    // Enter runs the game again and again; the break keys land in the raw menu, in the game, and
    // in between, where the terminal has the user's settings.
    Hammer hammer(session.master_fd(), "\r\x03\x1c\x1a", std::chrono::microseconds(40));
    session.Pump(2000ms);
    hammer.Stop();
  }
  PumpUntilQuiet(session, 300ms);
  ASSERT_FALSE(session.ExitStatus()) << "the menu ended with status " << *session.ExitStatus();
  const size_t commands = Occurrences(session.Output(), "\x1b[6n") - 1;
  std::cout << "[ hammer   ] " << commands << " commands run under the break keys" << std::endl;
  EXPECT_GT(commands, 100u);
  ExpectMenuShown(session);
  LeaveWithPassword(session, kPassword);
  ExpectTerminalGivenBack(session, SttyBefore(dir));
}

enum class HangUp { kSignal, kMasterClosed };

class RobustHangUp : public testing::TestWithParam<HangUp> {};

TEST_P(RobustHangUp, WhileACommandRunsEndsMenuAndCommand) {
  TempDir dir(kDirPrefix);
  WriteGame(dir, "printf SPIEL; echo $$ > game.pid; exec sleep 30");
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  session.Type("\r");
  const pid_t game = WaitForGamePid(session, dir);
  ASSERT_GT(game, 0);

  if (GetParam() == HangUp::kSignal) {
    ASSERT_TRUE(session.Signal(SIGHUP)) << session.last_error();
  } else {
    // The terminal goes away: the master's descriptor is replaced by /dev/null, which closes it.
    const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(null_fd, 0);
    ASSERT_EQ(dup2(null_fd, session.master_fd()), session.master_fd());
    close(null_fd);
  }
  ASSERT_TRUE(session.WaitForExit(1000ms)) << "the menu did not end within a second";
  EXPECT_EQ(session.ExitStatus(), 128 + SIGHUP);
  EXPECT_TRUE(ProcessGone(session.pid()));
  EXPECT_TRUE(GoneWithin(game, 1000ms)) << "the game outlived the hang-up";
}

INSTANTIATE_TEST_SUITE_P(Both, RobustHangUp, testing::Values(HangUp::kSignal, HangUp::kMasterClosed),
                         [](const testing::TestParamInfo<HangUp>& case_info) {
                           return case_info.param == HangUp::kSignal ? "sighup" : "master_closed";
                         });

// ---------------------------------------------------------------------------------------------
// Bad launch files.

constexpr off_t kGigabyte = off_t{1} << 30;
// Not a speed goal, a bound for a hang.
constexpr auto kHangBound = 30s;
constexpr uint64_t kMostBytesRead = 1 << 20;

void MakeFifo(const TempDir& dir) { ASSERT_EQ(mkfifo((dir / kLaunchFile).c_str(), 0644), 0); }

void MakeDeviceLink(const TempDir& dir) { std::filesystem::create_symlink("/dev/zero", dir / kLaunchFile); }

void MakeSparse(const std::string& path, std::string_view start, off_t size) {
  WriteFile(path, start);
  ASSERT_EQ(truncate(path.c_str(), size), 0);
}

// Byte 0 is dropped but counts toward the line's limit, so the reading stops there.
void MakeSparseGigabyte(const TempDir& dir) { MakeSparse(dir / kLaunchFile, "", kGigabyte); }

void MakeHundredMegabyteLine(const TempDir& dir) {
  std::ofstream out(dir / kLaunchFile, std::ios::binary);
  const std::string megabyte(1 << 20, 'x');
  for (int i = 0; i < 100; ++i) out.write(megabyte.data(), static_cast<std::streamsize>(megabyte.size()));
  ASSERT_TRUE(out);
}

struct BadFileCase {
  const char* name;
  void (*make)(const TempDir&);
  const char32_t* report;
  bool reads_little;  // the menu must not have read more than kMostBytesRead
};

const BadFileCase kBadFiles[] = {
    {"named_pipe", MakeFifo, U"Pfad-/Datei-Zugriffsfehler in Modul QUASTART", true},
    {"link_to_dev_zero", MakeDeviceLink, U"Pfad-/Datei-Zugriffsfehler in Modul QUASTART", true},
    {"sparse_gigabyte", MakeSparseGigabyte, U"Unzul\u00e4ssiger Funktionsaufruf in Modul QUASTART", true},
    {"hundred_megabyte_line", MakeHundredMegabyteLine, U"Unzul\u00e4ssiger Funktionsaufruf in Modul QUASTART", true},
};

class RobustBadLaunchFile : public testing::TestWithParam<BadFileCase> {};

TEST_P(RobustBadLaunchFile, IsReportedWithoutHanging) {
  const BadFileCase& c = GetParam();
  TempDir dir(kDirPrefix);
  c.make(dir);
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  const auto chosen = Clock::now();
  session.Type("\r");
  ASSERT_TRUE(session.WaitForText(13, 1, c.report, kHangBound));
  ASSERT_TRUE(session.WaitForText(15, 1, U"Beliebige Taste zum Fortsetzen dr\u00fccken", kTimeout));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - chosen);
  RecordProperty("report_after_ms", std::to_string(took.count()));
  std::cout << "[ launch   ] " << c.name << ": reported after " << took.count() << " ms" << std::endl;
  if (c.reads_little) {
    EXPECT_LT(BytesRead(session.pid()), kMostBytesRead);
  }
  ASSERT_TRUE(AnswerKeyPrompt(session));
  EXPECT_EQ(session.ExitStatus(), 0);
  ExpectTerminalGivenBack(session, SttyBefore(dir));
}

INSTANTIATE_TEST_SUITE_P(Named, RobustBadLaunchFile, testing::ValuesIn(kBadFiles),
                         [](const testing::TestParamInfo<BadFileCase>& case_info) { return case_info.param.name; });

TEST(RobustLaunchFile, HugeFileIsReadOnlyAsFarAsItsLinesNeed) {
  TempDir dir(kDirPrefix);
  MakeSparse(dir / kLaunchFile, LaunchLines("true", kPassword, "true"), kGigabyte);
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  ASSERT_NO_FATAL_FAILURE(OpenPasswordPrompt(session));
  EXPECT_LT(BytesRead(session.pid()), kMostBytesRead);
  session.Type(std::string(kPassword) + "\r");
  ASSERT_TRUE(session.WaitForExit(kTimeout));
  EXPECT_EQ(session.ExitStatus(), 0);
}

TEST(RobustLaunchFile, ReplacedOrDeletedBetweenTwoChoices) {
  TempDir dir(kDirPrefix);
  constexpr std::string_view kFirstPassword = "eins#Pw1";
  WriteScript(dir, "a.sh", "printf SPIEL; echo a >> runs");
  WriteScript(dir, "b.sh", "printf SPIEL; echo b >> runs");
  WriteFile(dir / kLaunchFile, LaunchLines("./a.sh", kFirstPassword, "true"));
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  session.Type("\r");
  ASSERT_TRUE(AwaitRepaintAfter(session, 1));
  EXPECT_EQ(ReadFile(dir / "runs"), "a\n");

  // Replaced as an editor saves: a new file renamed over the old one.
  WriteFile(dir / "quamenu.new", LaunchLines("./b.sh", kPassword, "true"));
  std::filesystem::rename(dir / "quamenu.new", dir / kLaunchFile);
  session.Type("\r");
  ASSERT_TRUE(AwaitRepaintAfter(session, 2));
  EXPECT_EQ(ReadFile(dir / "runs"), "a\nb\n");
  // The first file's password no longer lets anybody out.
  ASSERT_NO_FATAL_FAILURE(TypeWrongPassword(session, kFirstPassword));
  EXPECT_FALSE(session.ExitStatus());

  std::filesystem::remove(dir / kLaunchFile);
  session.Type("\r");
  ASSERT_TRUE(session.WaitForText(13, 1, U"Datei nicht gefunden in Modul QUASTART", kTimeout));
  ASSERT_TRUE(AnswerKeyPrompt(session));
  EXPECT_EQ(session.ExitStatus(), 0);
  EXPECT_EQ(ReadFile(dir / "runs"), "a\nb\n");
}

// ---------------------------------------------------------------------------------------------
// Secrets.

constexpr std::string_view kWrongPassword = "Wr0ng#Pw";

TEST(RobustSecret, PasswordIsNeitherShownNorPassedOn) {
  TempDir dir(kDirPrefix);
  // The game tells everything a child can learn: its environment, its arguments, and its
  // parent's (the interpreter's, or the menu's where the interpreter exec'd the script).
  WriteScript(dir, "spy.sh",
              "{ env; printf 'argv %s\\n' \"$0\" \"$@\"; tr '\\0' '\\n' </proc/$PPID/cmdline;"
              " tr '\\0' '\\n' </proc/$PPID/environ; } > spied; printf SPIEL");
  WriteFile(dir / kLaunchFile, LaunchLines("./spy.sh", kPassword, "true"));
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));

  ASSERT_NO_FATAL_FAILURE(TypeWrongPassword(session, kWrongPassword));
  // The wrong password is kept as the typed one while the game runs.
  session.Type("\r");
  ASSERT_TRUE(AwaitRepaintAfter(session, 1));

  const std::string spied = ReadFile(dir / "spied");
  ASSERT_NE(spied.find("argv ./spy.sh"), std::string::npos) << spied;
  const std::string menu_pid = std::to_string(session.pid());
  const std::string menu_environment = ReadFile("/proc/" + menu_pid + "/environ");
  const std::string menu_arguments = ReadFile("/proc/" + menu_pid + "/cmdline");
  for (const std::string_view secret : {kWrongPassword, kPassword}) {
    SCOPED_TRACE(secret);
    EXPECT_EQ(PieceOfSecretIn(spied, secret), std::nullopt);
    EXPECT_EQ(PieceOfSecretIn(menu_environment, secret), std::nullopt);
    EXPECT_EQ(PieceOfSecretIn(menu_arguments, secret), std::nullopt);
  }
  EXPECT_EQ(PieceOfSecretIn(session.Output(), kWrongPassword), std::nullopt);

  LeaveWithPassword(session, kPassword);
  EXPECT_EQ(PieceOfSecretIn(session.Output(), kPassword), std::nullopt);
  EXPECT_EQ(PieceOfSecretIn(session.Output(), kWrongPassword), std::nullopt);
}

TEST(RobustSecret, NoDescriptorOfTheMenuReachesACommand) {
  TempDir dir(kDirPrefix);
  // ls lists its own descriptors: 0-2 and the one it reads the listing with.
  WriteScript(dir, "game.sh", "ls /proc/self/fd > game_fds; printf SPIEL");
  WriteScript(dir, "end.sh", "ls /proc/self/fd > end_fds; printf SPIEL");
  WriteFile(dir / kLaunchFile, LaunchLines("./game.sh", kPassword, "./end.sh"));
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  session.Type("\r");
  ASSERT_TRUE(AwaitRepaintAfter(session, 1));
  session.Type(std::string(kDown) + std::string(kDown) + "\r");
  ASSERT_TRUE(AwaitRepaintAfter(session, 2));
  EXPECT_EQ(ReadFile(dir / "game_fds"), "0\n1\n2\n3\n");
  EXPECT_EQ(ReadFile(dir / "end_fds"), "0\n1\n2\n3\n");
  LeaveWithPassword(session, kPassword);
}

struct FileFacts {
  std::string contents;
  timespec modified;
  timespec changed;
  ino_t inode;
};

FileFacts FactsOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0);
  return {ReadFile(path), status.st_mtim, status.st_ctim, status.st_ino};
}

void ExpectSameFile(const FileFacts& before, const FileFacts& after) {
  EXPECT_EQ(after.contents, before.contents);
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
  EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
  EXPECT_EQ(after.changed.tv_sec, before.changed.tv_sec);
  EXPECT_EQ(after.changed.tv_nsec, before.changed.tv_nsec);
}

std::vector<std::string> Listing(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  return names;
}

TEST(RobustSecret, LaunchFileIsNeverWrittenNorAnyOtherFile) {
  TempDir dir(kDirPrefix);
  WriteScript(dir, "game.sh", "printf SPIEL");
  WriteFile(dir / kLaunchFile, LaunchLines("./game.sh", kPassword, "./game.sh"));
  const FileFacts before = FactsOf(dir / kLaunchFile);
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  const std::vector<std::string> files = Listing(dir);

  session.Type("\r");  // the game
  ASSERT_TRUE(AwaitRepaintAfter(session, 1));
  ASSERT_NO_FATAL_FAILURE(TypeWrongPassword(session, kWrongPassword));
  session.Type(std::string(kDown) + std::string(kDown) + "\r");  // the end command
  ASSERT_TRUE(AwaitRepaintAfter(session, 2));
  ExpectSameFile(before, FactsOf(dir / kLaunchFile));

  LeaveWithPassword(session, kPassword);
  ExpectSameFile(before, FactsOf(dir / kLaunchFile));
  EXPECT_EQ(Listing(dir), files);
}

// ---------------------------------------------------------------------------------------------
// Hostile games.

struct StoppedGameCase {
  const char* name;
  const char* script;
  const char* key;  // typed once the game runs; nullptr: none
};

// However a process of the game stops, the kiosk has nobody who could continue it but the menu.
const StoppedGameCase kStoppedGames[] = {
    {"stops_itself", "printf SPIEL; kill -STOP $$; echo done > game.done", nullptr},
    {"its_child_stops_itself", "printf SPIEL; sh -c 'kill -STOP $$'; echo done > game.done", nullptr},
    {"its_ctrl_z_handler_stops_it",
     "trap 'kill -STOP $$' TSTP; printf SPIEL; echo $$ > game.pid\n"
     "while [ ! -e game.stop ]; do sleep 0.02; done; echo done > game.done",
     "\x1a"},
};

class RobustStoppedGame : public testing::TestWithParam<StoppedGameCase> {};

TEST_P(RobustStoppedGame, IsContinuedAndTheMenuComesBack) {
  const StoppedGameCase& c = GetParam();
  TempDir dir(kDirPrefix);
  WriteGame(dir, c.script);
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  session.Type("\r");
  if (c.key != nullptr) {
    ASSERT_GT(WaitForGamePid(session, dir), 0);
    session.Type(c.key);
    session.Pump(500ms);
    WriteFile(dir / "game.stop", "");
  }
  EXPECT_TRUE(AwaitRepaintAfter(session, 1));
  EXPECT_TRUE(std::filesystem::exists(dir / "game.done"));
  LeaveWithPassword(session, kPassword);
  ExpectTerminalGivenBack(session, SttyBefore(dir));
}

INSTANTIATE_TEST_SUITE_P(Games, RobustStoppedGame, testing::ValuesIn(kStoppedGames),
                         [](const testing::TestParamInfo<StoppedGameCase>& case_info) { return case_info.param.name; });

// Whatever the game leaves is ended when it returns, before the menu is back: a process that still
// reads the terminal, or one that opens it again by its name later, would read the password.
struct LeftoverCase {
  const char* name;
  const char* leaves;  // a line of the game that leaves the process, which writes its pid to left.pid
};

const LeftoverCase kLeftovers[] = {
    {"holding_the_terminal", "setsid sh -c 'echo $$ > left.pid; exec cat > heard' <&0 &"},
    {"let_go_of_the_terminal", "setsid sh -c 'echo $$ > left.pid; exec sleep 30' </dev/null >/dev/null 2>&1 &"},
    {"opening_the_terminal_again_by_name_after_a_second",
     "setsid sh -c 'echo $$ > left.pid; exec 0<&- 1>&- 2>&-; sleep 1; exec cat \"$0\" > heard' \"$(tty)\" &"},
    {"background_job_holding_nothing", "sleep 30 </dev/null >/dev/null 2>&1 & echo $! > left.pid"},
    {"ignoring_the_hang_up",
     "setsid sh -c 'trap \"\" HUP; echo $$ > left.pid; exec sleep 30' </dev/null >/dev/null 2>&1 &"},
};

class RobustLeftover : public testing::TestWithParam<LeftoverCase> {};

TEST_P(RobustLeftover, IsEndedWhenTheGameReturnsAndHearsNoPassword) {
  TempDir dir(kDirPrefix);
  WriteGame(dir, std::string("printf SPIEL\n") + GetParam().leaves + "\nwhile [ ! -s left.pid ]; do sleep 0.01; done");
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  session.Type("\r");
  ASSERT_TRUE(AwaitRepaintAfter(session, 1));
  const pid_t left = std::stoi(ReadFile(dir / "left.pid"));
  EXPECT_TRUE(ProcessGone(left)) << "the leftover outlived the game";
  if (!ProcessGone(left)) kill(left, SIGKILL);
  LeaveWithPassword(session, kPassword);
  EXPECT_EQ(PieceOfSecretIn(ReadFile(dir / "heard"), kPassword), std::nullopt);
  ExpectTerminalGivenBack(session, SttyBefore(dir));
}

INSTANTIATE_TEST_SUITE_P(Games, RobustLeftover, testing::ValuesIn(kLeftovers),
                         [](const testing::TestParamInfo<LeftoverCase>& case_info) { return case_info.param.name; });

// A signal that ends the menu while the game runs ends what the game left, too.
class RobustLeftoverAtTheEnd : public testing::TestWithParam<int> {};

TEST_P(RobustLeftoverAtTheEnd, IsEndedWithTheMenu) {
  TempDir dir(kDirPrefix);
  WriteGame(dir,
            "printf SPIEL\n"
            "setsid sh -c 'echo $$ > left.pid; exec sleep 30' </dev/null >/dev/null 2>&1 &\n"
            "while [ ! -s left.pid ]; do sleep 0.01; done; echo $$ > game.pid; exec sleep 30");
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  session.Type("\r");
  const pid_t game = WaitForGamePid(session, dir);
  ASSERT_GT(game, 0);
  const pid_t left = std::stoi(ReadFile(dir / "left.pid"));
  ASSERT_TRUE(session.Signal(GetParam())) << session.last_error();
  ASSERT_TRUE(session.WaitForExit(kTimeout));
  EXPECT_EQ(session.ExitStatus(), 128 + GetParam());
  EXPECT_TRUE(ProcessGone(game)) << "the game outlived the menu";
  EXPECT_TRUE(ProcessGone(left)) << "the leftover outlived the menu";
  if (!ProcessGone(left)) kill(left, SIGKILL);
  ExpectTerminalGivenBack(session, SttyBefore(dir));
}

INSTANTIATE_TEST_SUITE_P(Signals, RobustLeftoverAtTheEnd, testing::Values(SIGTERM, SIGHUP, SIGUSR1),
                         [](const testing::TestParamInfo<int>& case_info) {
                           return std::string(sigabbrev_np(case_info.param));
                         });

struct ClosedCase {
  const char* name;
  const char* redirections;  // for the shell that starts the menu
  bool menu_runs;            // a terminal to read keys from is left
  const char* game_fds;      // what the game finds on 0, 1 and 2: t the terminal, n /dev/null
};

const ClosedCase kClosed[] = {
    {"stdin", "<&-", false, ""},
    {"stdout", ">&-", true, "tnt"},
    {"stderr", "2>&-", true, "ttn"},
    {"all_three", "<&- >&- 2>&-", false, ""},
};

class RobustClosedDescriptors : public testing::TestWithParam<ClosedCase> {};

TEST_P(RobustClosedDescriptors, MenuWorksOrEndsCleanlyNeverOnAKey) {
  const ClosedCase& c = GetParam();
  TempDir dir(kDirPrefix);
  // The marker goes to the terminal itself, which one of the three descriptors may not be.
  WriteGame(dir,
            "for fd in 0 1 2; do link=$(readlink /proc/$$/fd/$fd); echo \"$link\" >> fds.new; done; mv fds.new fds; "
            "printf " +
                std::string(kMarker) + " >/dev/tty");
  PtyOptions options = Recorded(dir, {"/bin/sh", "-c", std::string("exec \"$0\" ") + c.redirections, QUASTART_PATH});
  PtySession session(options);
  if (!c.menu_runs) {
    // Nothing to read keys from: the end of its standard input, status 0, the settings as they were.
    // (The pseudo-terminal may lose the last output of a program that ends this fast, so only the
    // settings are compared.)
    ASSERT_TRUE(session.WaitForExit(kTimeout));
    EXPECT_EQ(session.ExitStatus(), 0);
    EXPECT_EQ(session.SttyG(), SttyBefore(dir));
    return;
  }
  ASSERT_TRUE(AwaitMenu(session));
  session.Type("\r");
  ASSERT_TRUE(PollUntil(
      session, [&] { return std::filesystem::exists(dir / "fds"); }, kTimeout));
  ASSERT_TRUE(AwaitRepaintAfter(session, 1));
  std::istringstream fds(ReadFile(dir / "fds"));
  std::string found;
  for (std::string line; std::getline(fds, line);)
    found += line == "/dev/null" ? 'n' : line == session.slave_name() ? 't' : '?';
  EXPECT_EQ(found, c.game_fds);
  EXPECT_FALSE(session.ExitStatus());
  LeaveWithPassword(session, kPassword);
  ExpectTerminalGivenBack(session, SttyBefore(dir));
}

INSTANTIATE_TEST_SUITE_P(Closed, RobustClosedDescriptors, testing::ValuesIn(kClosed),
                         [](const testing::TestParamInfo<ClosedCase>& case_info) { return case_info.param.name; });

// What terminals send that is no key: replies to a game's queries arriving after it ended, a clipboard,
// mouse reports, 8-bit controls. None may leave a dot or end the prompt.
TEST(RobustPrompt, DropsStringsMouseReportsAndControlsWholeAndTakesEveryEnter) {
  const std::string_view no_keys[] = {
      "\x1b]11;rgb:0000/0000/0000\x1b\\",
      "\x1b]52;c;"
      "SGVpbWxpY2g=\a",
      "\x1bP>|xterm(379)\x1b\\",
      "\x1bP1$r0m\x1b\\",
      "\x1b_Gi=31;OK\x1b\\",
      "\x1b^geheim\x1b\\",
      "\x1bX1 Text\x1b\\",
      "\x1b[M \xc3\x80!",
      "\x1b[M \xff!",
      "\x1b[<0;120;5M",
      "\x1b[32;120;5M",
      "\x9b"
      "1;5A",
      "\x9d"
      "0;Titel\a",
      "\xc2\x9b"
      "A",
      "\xc2\x9d"
      "0;t\xc2\x9c",
  };
  TempDir dir(kDirPrefix);
  WriteGame(dir, "printf " + std::string(kMarker) + "; : > game.ran");
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  ASSERT_NO_FATAL_FAILURE(OpenPasswordPrompt(session));
  for (const std::string_view bytes : no_keys) {
    session.Type(bytes);
    session.Pump(50ms);
  }
  PumpUntilQuiet(session, 200ms);
  EXPECT_TRUE(PromptShown(session.screen())) << "the prompt ended";
  EXPECT_EQ(session.Cell(kPromptRow, kFirstDotColumn).glyph, kShade) << "a dot appeared";
  // Keypad Enter in application keypad mode ends the prompt, kitty's Enter chooses an entry.
  session.Type("\x1bOM");
  ASSERT_TRUE(session.WaitFor([&] { return !PromptShown(session.screen()) && MenuShown(session); }, kTimeout));
  session.Type("\x1b[13u");
  EXPECT_TRUE(PollUntil(
      session, [&] { return std::filesystem::exists(dir / "game.ran"); }, kTimeout));
  // Keys typed before the menu has the terminal back are discarded with the game's type-ahead.
  ASSERT_TRUE(AwaitRepaintAfter(session, 1));
  LeaveWithPassword(session, kPassword);
}

// A broken emulator's size: bounded memory and output, the menu drawn for the bound, the exit clean.
TEST(RobustHugeTerminal, CountsAsTheBoundAndTheMenuWorks) {
  TempDir dir(kDirPrefix);
  WriteFile(dir / kLaunchFile, LaunchLines("true", kPassword, "true"));
  PtyOptions options = RecordedMenu(dir);
  options.rows = console::Renderer::kMaxRows;  // the bound, so that libvterm shows what the menu draws
  options.cols = console::Renderer::kMaxColumns;
  PtySession session(options);
  ASSERT_TRUE(AwaitMenu(session));
  const size_t before = session.Output().size();
  ASSERT_TRUE(session.ReportSize(65535, 65535)) << session.last_error();
  PumpUntilQuiet(session, 300ms);
  ExpectMenuShown(session);
  EXPECT_LT(session.Output().size() - before, 100000u);
  const std::string status = ReadFile("/proc/" + std::to_string(session.pid()) + "/status");
  const size_t peak = status.find("VmHWM:");
  ASSERT_NE(peak, std::string::npos);
  EXPECT_LT(std::stoul(status.substr(peak + 6)), 256u * 1024) << "kB at peak";
  LeaveWithPassword(session, kPassword);
  ExpectTerminalGivenBack(session, SttyBefore(dir));
}

// Stopped from outside and continued: the menu draws itself again, in raw mode again, and still gives the
// user's own settings back at the end, not the raw ones it found after the stop.
TEST(RobustStop, StoppedAndContinuedMenuRedrawsAndGivesTheSettingsBack) {
  TempDir dir(kDirPrefix);
  WriteFile(dir / kLaunchFile, LaunchLines("true", kPassword, "true"));
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  ASSERT_TRUE(session.Signal(SIGSTOP)) << session.last_error();
  ASSERT_TRUE(PollUntil(session, [&] { return ReadProcessStat(session.pid()).value_or(ProcessStat{}).state == 'T'; }));
  const size_t before = session.Output().size();
  ASSERT_TRUE(session.Signal(SIGCONT)) << session.last_error();
  ASSERT_TRUE(session.WaitFor([&] { return session.Output().size() > before && MenuShown(session); }, kTimeout));
  ASSERT_NO_FATAL_FAILURE(ExpectMenuAnswersDown(session));
  LeaveWithPassword(session, kPassword);
  ExpectTerminalGivenBack(session, SttyBefore(dir));
}

}  // namespace
}  // namespace tests
