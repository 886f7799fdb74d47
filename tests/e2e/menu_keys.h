// The menu's key cases, one table for every host: the cursor keys in both modes walk the bar round
// both ends, and the other keys change nothing.
#ifndef TESTS_E2E_MENU_KEYS_H_
#define TESTS_E2E_MENU_KEYS_H_

namespace tests::menu_session {

struct CursorKeys {
  const char* name;
  const char* up;
  const char* down;
};

inline constexpr CursorKeys kCursorKeyModes[] = {
    {"Normal", "\x1b[A", "\x1b[B"},
    {"Application", "\x1bOA", "\x1bOB"},
};

// From entry 1: up wraps to entry 3, down wraps back to entry 1.
struct CursorStep {
  bool up;
  int selection;
};

inline constexpr CursorStep kWrapSteps[] = {
    {true, 3}, {true, 2}, {true, 1}, {false, 2}, {false, 3}, {false, 1},
};

struct OtherKey {
  const char* name;
  const char* bytes;
  // wine keeps its terminal's signal keys: Ctrl+Z and Ctrl+\ stop or end wine itself before any
  // program sees them. Ctrl+C reaches the program under wine as a console control event, never as a key.
  bool under_wine;
};

inline constexpr OtherKey kOtherKeys[] = {
    {"Ctrl+C", "\x03", true}, {"Ctrl+Z", "\x1a", false}, {"Ctrl+\\", "\x1c", false},
    {"Esc", "\x1b", true},    {"F1", "\x1bOP", true},    {"F5", "\x1b[15~", true},
    {"a", "a", true},         {"Q", "Q", true},          {"\u00E4", "\xC3\xA4", true},
};

}  // namespace tests::menu_session

#endif  // TESTS_E2E_MENU_KEYS_H_
