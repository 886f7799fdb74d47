// quastart: the kiosk menu; paints, selects, acts, and leaves only on the exit password.
#include <chrono>

#include "console/host/command_runner.h"
#include "console/host/console.h"
#include "console/host/read_only_file.h"
#include "console/host/system_log.h"
#include "menu/launch_file.h"
#include "menu/menu_actions.h"
#include "menu/menu_screen.h"

namespace {

constexpr const char* kLaunchFileName = "quamenu.dat";
constexpr const char* kRecordName = "quastart";

void Record(const console::RecordLine& line) { console::WriteToSystemLog(kRecordName, line); }

class FileSource : public menu::ByteSource {
 public:
  explicit FileSource(console::ReadOnlyFile& file) : file_(file) {}
  std::size_t Read(char* buffer, std::size_t size) override { return file_.Read(buffer, size); }

 private:
  console::ReadOnlyFile& file_;
};

// The menu's actions on the real console, file system and command interpreter.
class ConsoleHost : public menu::MenuHost {
 public:
  explicit ConsoleHost(console::Console& console) : console_(console) {}
  console::KeyString PollKey() override { return console_.PollKey(); }
  void WaitForKey() override { console_.WaitForKey(); }
  void FlushTypeAhead() override { console_.FlushTypeAhead(); }
  void Pause(std::chrono::milliseconds at_least) override {
    // The console's sleep ends early for a resize, which it redraws; the rest is slept again.
    const auto until = std::chrono::steady_clock::now() + at_least;
    for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
      console_.Sleep(std::chrono::ceil<std::chrono::milliseconds>(until - now));
    }
  }
  void Record(const console::RecordLine& line) override { ::Record(line); }
  void RunCommandFor(const console::Text& command_line, console::CallerLocation where) override {
    ::Record(console::CommandStartedLine(command_line));
    for (const console::RecordLine& line :
         console::CommandEndedLines(console::RunCommand(console_, command_line, where))) {
      ::Record(line);
    }
  }
  menu::LaunchEntries ReadLaunchFileFor(console::CallerLocation where) override {
    // Open only while reading: no file is open while a command runs.
    console::ReadOnlyFile file(kLaunchFileName, where);
    FileSource source(file);
    return menu::ReadLaunchEntries(source);
  }

 private:
  console::Console& console_;
};

}  // namespace

int main() {
  return console::RunProgram(
      "QUASTART",
      [](console::Console& console) {
        ConsoleHost host(console);
        // A paint goes out whole when the menu next reads a key or pauses: the cleared screen it covers
        // and the highlight it moves are never sent on their own.
        console.screen().HoldChanges();
        host.Record(console::MakeRecordLine(console::RecordEvent::kMenuStarted));
        menu::MenuState state;
        for (;;) {
          menu::MenuBox box = menu::PaintMenu(console.screen());
          const int chosen = menu::SelectEntry(console.screen(), box, host);
          if (menu::Act(chosen, console.screen(), host, state) == menu::ActOutcome::kLeave) return;
        }
      },
      Record);
}
