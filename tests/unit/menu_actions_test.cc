// The menu's actions on a scripted host: what a wrong password costs, and that nothing else pays it.
#include "menu/menu_actions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/text_screen.h"
#include "tests/unit/recording_output.h"

namespace tests {
namespace {

using namespace std::string_literals;
using console::Text;

// The s suffix is needed because the key starts with a NUL byte: as a plain C string it would end
// there and come out empty.
const std::string kDown = "\0P"s;
// The right-password rows spell this word key by key, so a change here must be made in their keys
// too.
constexpr const char* kExitPassword = "geheim";

// A host that keeps a log of what the actions asked of it, in order, and hands out scripted keys.
class ScriptedHost : public menu::MenuHost {
 public:
  explicit ScriptedHost(const std::vector<std::string>& keys) : keys_(keys.begin(), keys.end()) {}

  // Hands out one key per call from the front of the script; an empty string means that no key is
  // there.
  console::KeyString PollKey() override {
    if (keys_.empty()) return {};
    console::KeyString key = keys_.front();
    keys_.pop_front();
    return key;
  }
  // The failure is noted but the call returns, so each script needs enough keys to end its own
  // prompt.
  void WaitForKey() override { ADD_FAILURE() << "the prompt waited for a key that the script lacks"; }
  // Only logged, the scripted keys stay queued. That way keys_left() counts exactly what the
  // action did not read.
  void FlushTypeAhead() override { log_.push_back("flush"); }
  // Nothing sleeps here; the length goes into the log in the same wording that the test builds for
  // its expected delay.
  void Pause(std::chrono::milliseconds at_least) override {
    log_.push_back("pause " + std::to_string(at_least.count()) + " ms");
  }
  // The facility becomes a prefix so that the expected logs check where a line goes as well as its
  // text. The severity is not kept.
  void Record(const console::RecordLine& line) override {
    const bool auth = line.facility == console::RecordFacility::kAuthentication;
    log_.push_back((auth ? "authpriv: " : "user: ") + line.text);
  }

  const std::vector<std::string>& log() const { return log_; }
  std::size_t keys_left() const { return keys_.size(); }

 private:
  // The order matters: in the rows below item 1 runs "spiel", item 2 asks for the password and
  // item 3 runs "ende".
  menu::LaunchEntries ReadLaunchFileFor(console::CallerLocation) override {
    return {Text("spiel"), Text(kExitPassword), Text("ende")};
  }
  void RunCommandFor(const Text& command_line, console::CallerLocation) override {
    log_.push_back("run " + command_line);
  }

  std::deque<std::string> keys_;
  std::vector<std::string> log_;
};

struct ActCase {
  const char* name;
  int chosen_item;
  std::vector<std::string> keys;  // at the prompt, and after it
  Text typed_before;              // the typed password kept from an earlier prompt
  menu::ActOutcome outcome;
  std::vector<std::string> log;
  // Rows that leave this out demand that the script was read to its end.
  std::size_t keys_left = 0;
};

TEST(MenuActions, OnlyAWrongPasswordCostsTheDelayAndItKeepsTheKeysTypedAfterIt) {
  const std::string delay = "pause " + std::to_string(menu::kWrongPasswordDelay.count()) + " ms";
  // The record says that a password was wrong before the delay, never what was typed.
  const std::string wrong = "authpriv: falsches Passwort eingegeben";
  const std::string left = "authpriv: Menü mit dem Passwort verlassen";
  // The nine-byte row has no Enter: the ninth byte alone ends the prompt. In the Down Down row the
  // prompt reads "x" and Enter, so 2 of the 4 keys must survive the delay. The last two rows start
  // with "x" already kept and must log neither the wrong-password line nor the pause.
  const ActCase cases[] = {
      {"right password",
       2,
       {"g", "e", "h", "e", "i", "m", "\r"},
       "",
       menu::ActOutcome::kLeave,
       {"flush", "flush", left}},
      {"right password, keys typed after it",
       2,
       {"g", "e", "h", "e", "i", "m", "\r", kDown},
       "",
       menu::ActOutcome::kLeave,
       {"flush", "flush", left},
       1},
      {"wrong password", 2, {"x", "\r"}, "", menu::ActOutcome::kRepaint, {"flush", "flush", wrong, delay}},
      {"Enter alone", 2, {"\r"}, "", menu::ActOutcome::kRepaint, {"flush", "flush", wrong, delay}},
      {"nine bytes end a wrong one",
       2,
       {"1", "2", "3", "4", "5", "6", "7", "8", "9"},
       "",
       menu::ActOutcome::kRepaint,
       {"flush", "flush", wrong, delay}},
      {"wrong password, Down Down typed with its Enter",
       2,
       {"x", "\r", kDown, kDown},
       "",
       menu::ActOutcome::kRepaint,
       {"flush", "flush", wrong, delay},
       2},
      {"the game with a wrong password kept", 1, {}, "x", menu::ActOutcome::kRepaint, {"run spiel", "flush", "flush"}},
      {"the end command with a wrong password kept",
       3,
       {},
       "x",
       menu::ActOutcome::kRepaint,
       {"flush", "flush", "run ende"}},
  };
  for (const ActCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Screen, host and state are made anew for each row, so no kept password or log entry reaches
    // the next one.
    RecordingOutput output;
    console::TextScreen screen(output, console::CursorPosition{1, 1});
    ScriptedHost host(c.keys);
    menu::MenuState state;
    state.typed_password = c.typed_before;
    EXPECT_EQ(menu::Act(c.chosen_item, screen, host, state), c.outcome);
    EXPECT_EQ(host.log(), c.log);
    EXPECT_EQ(host.keys_left(), c.keys_left);
  }
}

}  // namespace
}  // namespace tests
