// Yardsticks for quafinal's speed: the same passes, each sent in full to standard output at once,
// either with one write() or through stdio with an fflush.
// Usage: endscreen_reference_loops write|stdio [seconds]; prints "passes N" and "seconds T" to
// standard error.
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "bench/timed_clock.h"
#include "console/colours.h"
#include "console/glyph_table.h"
#include "console/text_screen.h"
#include "endscreen/end_screen.h"

namespace {

enum class Sink { kWrite, kStdio };

// Sends every changed cell as it comes, with no memory of what the terminal shows beyond the
// colour: a cursor move, the colour when it changed, the glyph.
class PassPerSendOutput : public console::ScreenOutput {
 public:
  explicit PassPerSendOutput(Sink sink) : sink_(sink) {}

  void ShowCells(const console::Grid& cells, console::CellRange changed) override {
    if (changed.first != changed.last) {
      // The start's Clear: blanks on black everywhere.
      Send("\x1b[0;37;40m\x1b[2J");
      attribute_.reset();
      return;
    }
    const console::ScreenCell& cell = cells[changed.first];
    bytes_ = "\x1b[";
    bytes_ += std::to_string(changed.first / console::kColumns + 1);
    bytes_ += ';';
    bytes_ += std::to_string(changed.first % console::kColumns + 1);
    bytes_ += 'H';
    if (attribute_ != cell.attribute) {
      const int ansi = console::kPcColours[cell.attribute.foreground()].ansi;
      bytes_ += "\x1b[0;";
      bytes_ += std::to_string(ansi < 8 ? 30 + ansi : 90 + ansi - 8);
      bytes_ += cell.attribute.blink() ? ";40;5m" : ";40m";
      attribute_ = cell.attribute;
    }
    bytes_ += glyphs_[cell.code];
    Send(bytes_);
  }
  void ShowCursor(console::CursorPosition) override { Send("\x1b[?25h"); }
  void HideCursor() override { Send("\x1b[?25l"); }

 private:
  void Send(std::string_view bytes) {
    switch (sink_) {
      case Sink::kWrite:
        while (!bytes.empty()) {
          const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
          if (n <= 0) std::_Exit(1);
          bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return;
      case Sink::kStdio:
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        std::fflush(stdout);
        return;
    }
  }

  Sink sink_;
  console::GlyphTable glyphs_ = console::Utf8Glyphs();
  std::optional<console::CellAttribute> attribute_;
  std::string bytes_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode != "write" && mode != "stdio") {
    std::fprintf(stderr, "usage: %s write|stdio [seconds]\n", argv[0]);
    return 2;
  }
  PassPerSendOutput output(mode == "write" ? Sink::kWrite : Sink::kStdio);
  console::TextScreen screen(output);
  bench::TimedClock clock(bench::SecondsArgument(argc - 1, argv + 1, 3.0));
  endscreen::RunEndScreen(screen, clock);
}
