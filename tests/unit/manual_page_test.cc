// The manual pages name every message the programs can show and every line of the operator's record,
// in English and in German alike.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/message_catalogue.h"
#include "console/operator_record.h"
#include "console/run_error.h"

namespace tests {
namespace {

using console::ErrorNumber;

// Every number the programs raise; a new one needs its entry in both pages (README: a new message).
constexpr ErrorNumber kRaised[] = {
    ErrorNumber::kIllegalFunctionCall, ErrorNumber::kOutOfMemory,         ErrorNumber::kOutOfStringSpace,
    ErrorNumber::kInternalError,       ErrorNumber::kDeviceIoError,       ErrorNumber::kFileNotFound,
    ErrorNumber::kInputPastEnd,        ErrorNumber::kPermissionDenied,    ErrorNumber::kDiskNotReady,
    ErrorNumber::kMediaError,          ErrorNumber::kPathFileAccessError, ErrorNumber::kPathNotFound,
};

const char* const kPages[] = {QUA_MAN_DIR "/quastart.1", QUA_MAN_DIR "/de/quastart.1"};

std::string PageText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream read;
  read << in.rdbuf();
  const std::string text = read.str();
  EXPECT_FALSE(text.empty()) << path;
  return text;
}

TEST(ManualPage, NamesEveryMessageWithItsNumber) {
  for (const char* path : kPages) {
    SCOPED_TRACE(path);
    const std::string page = PageText(path);
    for (const ErrorNumber number : kRaised) {
      const int n = static_cast<int>(number);
      const std::string message = console::Utf8Of(console::MessageText(static_cast<uint16_t>(n)));
      // Its entry: the text followed closely by its number, ".B Text \\fR(53)" or on the next line.
      const std::string in_brackets = "(" + std::to_string(n) + ")";
      bool listed = false;
      for (std::size_t at = page.find(message); !listed && at != std::string::npos; at = page.find(message, at + 1)) {
        listed = page.substr(at + message.size(), 12).find(in_brackets) != std::string::npos;
      }
      EXPECT_TRUE(listed) << "no entry " << message << " " << in_brackets;
    }
  }
}

// Each line's fixed words, in order, on one line of the page (the values in italics between them).
TEST(ManualPage, ListsEveryLineOfTheRecord) {
  for (const char* path : kPages) {
    SCOPED_TRACE(path);
    const std::string page = PageText(path);
    for (const console::RecordTemplate& row : console::RecordTemplates()) {
      std::vector<std::string_view> pieces;
      std::string_view rest = row.text;
      for (std::size_t hole = rest.find("{}"); hole != std::string_view::npos; hole = rest.find("{}")) {
        pieces.push_back(rest.substr(0, hole));
        rest.remove_prefix(hole + 2);
      }
      pieces.push_back(rest);
      bool found = false;
      for (std::size_t line = 0; !found && line < page.size(); line = page.find('\n', line) + 1) {
        const std::string_view text(page.data() + line, page.find('\n', line) - line);
        std::size_t from = 0;
        found = true;
        for (const std::string_view piece : pieces) {
          const std::size_t at = text.find(piece, from);
          if (at == std::string_view::npos) {
            found = false;
            break;
          }
          from = at + piece.size();
        }
        if (page.find('\n', line) == std::string::npos) break;
      }
      EXPECT_TRUE(found) << "no line shows \"" << row.text << "\"";
    }
  }
}

}  // namespace
}  // namespace tests
