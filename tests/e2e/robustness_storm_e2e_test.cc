// The key storm, and flow control while the menu hands the terminal over: random keys never end
// the menu nor leave it deaf, and Ctrl+S never freezes it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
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

#include "console/utf8.h"
#include "menu/menu_actions.h"
#include "tests/e2e/menu_session.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/robustness_session.h"
#include "tests/e2e/temp_dir.h"

namespace tests {
namespace {

using namespace robustness;  // NOLINT: the shared start, files and checks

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

// What is wrong with the password prompt, if it is shown: anything but dots and the background
// in columns 62-69, anything but the background beyond, or a gap of two columns before a dot,
// which only a key string longer than two bytes could leave.
std::optional<std::string> PromptFault(const VtermScreen& screen) {
  if (!PasswordPromptShown(screen)) return std::nullopt;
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
    if (!PasswordPromptShown(replay)) continue;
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
      const auto patience = Clock::now() + (PasswordPromptShown(session.screen()) ? kPastWrongPassword : 100ms);
      do {
        session.Pump(1ms);
      } while (queue.Waiting() > 0 && Clock::now() < patience);
      ASSERT_FALSE(session.ExitStatus()) << "the menu ended with status " << *session.ExitStatus() << " after " << keys
                                         << " keys";
      const std::optional<std::string> fault = PromptFault(session.screen());
      ASSERT_FALSE(fault) << *fault << " after " << keys << " keys";
      if (PasswordPromptShown(session.screen())) ++prompts_seen;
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
  if (PasswordPromptShown(session.screen())) {
    session.Type("\r");
    ASSERT_TRUE(session.WaitFor([&] { return !PasswordPromptShown(session.screen()); }, kTimeout));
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
  // A repaint that a loaded machine holds up for longer than the quiet spell is waited for to its end.
  bool AwaitTakeBack(size_t runs) {
    if (!session_->WaitFor([&] { return Occurrences(session_->Output(), "\x1b[6n") >= runs + 1; }, kTimeout)) {
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    do {
      PumpUntilQuiet(*session_, 150ms);
      if (MenuShown(*session_)) return true;
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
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

}  // namespace
}  // namespace tests
