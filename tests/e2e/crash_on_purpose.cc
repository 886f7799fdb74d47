// Test-only program: takes the console over, paints, then crashes in the way argv[1] names.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "console/host/console.h"

namespace tests {
namespace {

enum class Crash { kNullWrite, kAbort, kStackOverflow, kLibraryException };

struct CrashName {
  std::string_view name;
  Crash crash;
};

constexpr std::array<CrashName, 4> kCrashNames = {{
    {"segv", Crash::kNullWrite},
    {"abort", Crash::kAbort},
    {"stack", Crash::kStackOverflow},
    {"exception", Crash::kLibraryException},  // what the standard library throws for a misuse
}};

// Read through volatile, so the compiler can neither see the null nor turn the write into a trap.
int* volatile null_target = nullptr;

int Recurse(int depth, int limit);
// Called through a volatile pointer, so the recursion cannot become a loop.
int (*volatile recurse)(int, int) = Recurse;

int Recurse(int depth, int limit) {
  volatile char frame[512] = {};  // volatile: std::array has no volatile element access
  frame[0] = static_cast<char>(depth);
  if (depth == limit) return frame[0];
  return recurse(depth + 1, limit) + frame[0];
}

void CrashNow(Crash crash) {
  switch (crash) {
    case Crash::kNullWrite:
      *null_target = 1;
      break;
    case Crash::kAbort:
      std::abort();
    case Crash::kStackOverflow:
      recurse(0, std::numeric_limits<int>::max());
      break;
    case Crash::kLibraryException:
      throw std::length_error("on purpose");
  }
}

// Something to see on the screen, so that a test can tell the console was taken over.
void Paint(console::TextScreen& screen) {
  screen.SetColour(14, 1);
  screen.Clear();
  screen.Locate(12, 30);
  screen.Print("Absturz mit Absicht", false);
}

}  // namespace
}  // namespace tests

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string_view wanted = argv[1];
  const auto found = std::ranges::find(tests::kCrashNames, wanted, &tests::CrashName::name);
  if (found == tests::kCrashNames.end()) return 2;
  const tests::Crash crash = found->crash;
  return console::RunProgram("QUASTART", [crash](console::Console& console) {
    tests::Paint(console.screen());
    tests::CrashNow(crash);
  });
}
