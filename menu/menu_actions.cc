// Acting on a choice in a fixed order: read the file, run, flush, prompt, compare (a wrong password
// pauses), end command.
#include "menu/menu_actions.h"

#include "console/key_table.h"
#include "menu/menu_layout.h"

namespace menu {

namespace {

using console::Text;

constexpr int kGameItem = 1;
constexpr int kPasswordItem = 2;
constexpr int kEndItem = 3;
constexpr std::string_view kEcho = ".";

// The password prompt: each key string is appended as it is; there is no editing.
Text PromptForPassword(console::TextScreen& screen, MenuHost& host) {
  Text typed;
  screen.Locate(kMenuLayout.prompt_row, kMenuLayout.PromptColumn());
  screen.Print(Text(kMenuLayout.prompt), true);
  for (;;) {
    const console::KeyString key = console::AwaitKey(host);
    if (key == console::kEnterKey) return typed;
    typed = console::Join(typed, key);
    if (typed.size() > static_cast<std::size_t>(kMenuLayout.most_dots)) return typed;
    screen.Locate(kMenuLayout.prompt_row, kMenuLayout.DotColumn(static_cast<int>(typed.size())));
    screen.Print(Text(kEcho), true);
  }
}

}  // namespace

ActOutcome Act(int chosen_item, console::TextScreen& screen, MenuHost& host, MenuState& state) {
  state.entries = host.ReadLaunchFile();
  const Text& game = state.entries.game_command_line;
  const std::size_t line_length = game.size();
  std::size_t split_position = line_length;
  if (chosen_item == kGameItem) {
    const std::size_t blank = game.find(' ');
    // Split at the first blank; the first command keeps the blank, a blank at the end leaves no second.
    if (blank != Text::npos) split_position = blank + 1;
    host.RunCommand(game.substr(0, split_position));
  }
  host.FlushTypeAhead();
  if (chosen_item == kGameItem && line_length != split_position) host.RunCommand(game.substr(split_position));
  host.FlushTypeAhead();
  if (chosen_item == kPasswordItem) state.typed_password = PromptForPassword(screen, host);
  if (state.typed_password == state.entries.exit_password) {
    host.Record(console::MakeRecordLine(console::RecordEvent::kLeftByPassword));
    screen.SetColour(7, 0);
    screen.Clear();
    return ActOutcome::kLeave;
  }
  // Only a wrong password gets here; the pause keeps its lines at most one a second.
  if (chosen_item == kPasswordItem) {
    host.Record(console::MakeRecordLine(console::RecordEvent::kWrongPassword));
    host.Pause(kWrongPasswordDelay);
  }
  if (chosen_item == kEndItem) {
    screen.SetColour(7, 0);
    screen.Clear();
    host.RunCommand(state.entries.end_command_line);
  }
  return ActOutcome::kRepaint;
}

}  // namespace menu
