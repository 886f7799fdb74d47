// Building the interpreter's command line: the line exactly as given, after "/C" and one blank.
#include "console/wincon/interpreter_line.h"

#include "console/cp437.h"

namespace console {

namespace {

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<std::u16string> EnvironmentValue(std::u16string_view block, std::u16string_view name) {
  while (!block.empty() && block.front() != u'\0') {
    const std::size_t end = block.find(u'\0');
    const std::u16string_view entry = block.substr(0, end);
    // Entries such as "=C:=C:\x" start with '=': their name is not empty, it holds no '='.
    const std::size_t equals = entry.find(u'=', 1);
    if (equals != std::u16string_view::npos && SameNameIgnoringCase(entry.substr(0, equals), name)) {
      return std::u16string(entry.substr(equals + 1));
    }
    if (end == std::u16string_view::npos) break;
    block.remove_prefix(end + 1);
  }
  return std::nullopt;
}

std::u16string InterpreterCommandLine(std::u16string_view interpreter, const Text& line) {
  std::u16string command = u"\"";
  command += interpreter;
  command += u'"';
  if (line.empty()) return command;
  command += u" /C ";
  command += Utf16Of(line);
  return command;
}

}  // namespace console
