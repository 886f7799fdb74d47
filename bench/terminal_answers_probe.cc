// Asks the terminal it runs in the console's start-up questions and writes what came back to a file:
// the bytes that came and every reply the decoder found in them (escaped), the round trip to the last
// cursor report, and the profile that the console would use. For trying real terminals; not run by the
// tests.
// Usage: terminal_answers_probe OUTPUT-FILE
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "console/key_table.h"
#include "console/vt/glyph_table.h"
#include "console/vt/key_decoder.h"
#include "console/vt/terminal_answers.h"
#include "console/vt/terminal_modes.h"
#include "console/vt/terminal_profile.h"

namespace {

// Keeps the report readable whatever the terminal sent: printable ASCII stays as it is, ESC
// becomes \e and each other byte \x with two hex digits. The bytes 1B 5B 35 3B 39 52 come out as
// \e[5;9R, and a line feed as \x0a, so an answer can't break the line it is reported on.
std::string Escaped(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    // Where char is signed, a byte from 0x80 up would be negative, fail the range test below for
    // the wrong reason and print as ffffff80 instead of 80.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1B) {
      shown += "\\e";
    } else if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      shown += hex;
    }
  }
  return shown;
}

// A reply as the decoder read it: its form and its numbers.
std::string Described(const console::Reply& reply) {
  // Indexed by the numeric value of the reply's kind, so the names must stand in the order of the
  // enumerators; a kind without a name here would read past the end.
  static constexpr const char* kKinds[] = {"cursor", "attributes", "keyboard-flags", "mode", "palette"};
  std::string shown = kKinds[static_cast<int>(reply.kind)];
  shown += "(" + std::to_string(reply.first) + ";" + std::to_string(reply.second);
  // The colour is appended for palette replies alone: red 170, green 85, blue 0 adds ";aa5500"
  // before the closing bracket.
  if (reply.kind == console::Reply::Kind::kPaletteEntry) {
    char rgb[16];
    std::snprintf(rgb, sizeof rgb, ";%02x%02x%02x", reply.colour.red, reply.colour.green, reply.colour.blue);
    shown += rgb;
  }
  return shown + ")";
}

const char* RepeatsName(console::Repeats repeats) {
  switch (repeats) {
    case console::Repeats::kNone:
      return "none";
    case console::Repeats::kAsciiOnly:
      return "ascii";
    case console::Repeats::kAll:
      return "all";
  }
  return "?";
}

const char* ColoursName(console::ColourDepth colours) {
  switch (colours) {
    case console::ColourDepth::kAnsi16:
      return "16";
    case console::ColourDepth::kCube256:
      return "256";
    case console::ColourDepth::kTrueColour:
      return "24-bit";
  }
  return "?";
}

// An unset variable reads as empty, since a string_view must not be built from a null pointer. The
// view points into the environment itself, so it holds only while the variable is left unchanged.
std::string_view Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

// Guesses a profile from the environment, sends the questions that fit it, collects answers for a
// second and reports guess and result side by side. A terminal that stays silent still gets a
// report and exit status 0.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: terminal_answers_probe OUTPUT-FILE\n");
    return 2;
  }
  // Has to come before nl_langinfo below, which would otherwise describe the "C" locale and not
  // the user's character set.
  std::setlocale(LC_CTYPE, "");
  const console::TerminalProfile named = console::ProfileFor({.term = Env("TERM"),
                                                              .colorterm = Env("COLORTERM"),
                                                              .charset = nl_langinfo(CODESET),
                                                              .inside_tmux = !Env("TMUX").empty()});
  termios saved{};
  tcgetattr(STDIN_FILENO, &saved);
  // Raw mode, because the answers end in no newline: a line-buffered terminal would hold them
  // back, and echo would show them on the screen.
  termios raw = saved;
  cfmakeraw(&raw);
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);

  const std::string questions = console::QuestionBytes(named, console::Utf8Glyphs()[178]);
  console::KeyDecoder decoder(named.keys);
  console::TerminalAnswers answers(named);
  std::string replies;
  std::string came;
  std::optional<console::Rgb> brown;  // entry 3 as answered after the set
  decoder.ExpectReplies(console::kCursorQuestions);
  const auto start = std::chrono::steady_clock::now();
  if (write(STDOUT_FILENO, questions.data(), questions.size()) < 0) return 1;
  // Negative until the answers are complete; the report then prints "-".
  std::chrono::microseconds round_trip{-1};
  // Everything that comes within a second, also after the last report (a late answer is worth seeing).
  const auto end = start + std::chrono::seconds(1);
  for (auto now = start; now < end; now = std::chrono::steady_clock::now()) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // The cast rounds down, so with 0.4 ms left poll would get 0 and the loop would spin; the
    // added millisecond makes it wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count() + 1;
    if (poll(&input, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[256];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) break;
    came.append(buffer, static_cast<size_t>(n));
    decoder.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    for (const console::Reply& reply : decoder.TakeReplies()) {
      replies += Described(reply) + " ";
      // A later answer for entry 3 replaces an earlier one, so the last one is judged.
      if (reply.kind == console::Reply::Kind::kPaletteEntry && reply.first == 3) brown = reply.colour;
      answers.Take(reply);
    }
    // Taken once, at the first batch that completes the answers; later input is still collected
    // but leaves the time alone.
    if (round_trip.count() < 0 && answers.complete()) {
      round_trip = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    }
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  // Attributes are reset before the erase, as many terminals fill erased cells with the current
  // background colour.
  std::fputs("\x1b[0m\x1b[H\x1b[2J", stdout);

  const console::TerminalProfile profile = answers.Profile();
  std::ofstream out(argv[1]);
  out << "TERM=" << Env("TERM") << "\n"
      << "bytes: " << Escaped(came) << "\n"
      << "replies: " << replies << "\n"
      << "complete: " << (answers.complete() ? "yes" : "no")
      << ", round trip: " << (round_trip.count() < 0 ? std::string("-") : std::to_string(round_trip.count()) + " us")
      << "\n"
      << "repeats: by name " << RepeatsName(named.repeats) << ", answered " << RepeatsName(profile.repeats) << "\n"
      << "kitty keyboard: " << (profile.kitty_keyboard ? "yes" : "no")
      << ", synchronized output: " << (profile.synchronized_output ? "yes" : "no") << ", palette: "
      << (named.palette != console::PaletteControl::kOsc4 ? "not set"
          : !brown                                        ? "set, not answered"
          : *brown == console::VgaPalette()[3]            ? "set, took"
                                                          : "set, did not take")
      << ", colours: by name " << ColoursName(named.colours) << ", answered " << ColoursName(profile.colours) << "\n";
  return 0;
}
