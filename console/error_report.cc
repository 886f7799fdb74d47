// The report forms of fatal errors, built from the message catalogue.
#include "console/error_report.h"

#include "console/cp437.h"
#include "console/message_catalogue.h"

namespace console {

namespace {

constexpr std::string_view kLineBreak = "\r\n";
// Below these keys the report names the location, and below the second one it opens with " in ";
// the 0x94 texts end in words that run on into "Modul ".
constexpr uint16_t kFirstStartUpKey = 0x9800;
constexpr uint16_t kFirstRunOnKey = 0x9400;

// Four upper-case hex digits, as the report prints each half of the address.
std::string Hex4(uint16_t value) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string digits(4, '0');
  for (int i = 3; i >= 0; --i, value >>= 4) digits[i] = kDigits[value & 0xF];
  return digits;
}

}  // namespace

Text ReportText(uint16_t key, std::string_view module_name, CallSite site) {
  if (IsLowLevel(key)) {
    return Text(MessageText(kLowLevelPrefixKey)).append(MessageText(key));
  }
  Text report(kLineBreak);
  report.append(MessageText(key));
  if (key < kFirstStartUpKey) {
    if (key < kFirstRunOnKey) report.append(MessageText(kInKey));
    report.append(MessageText(kModuleKey)).append(module_name);
    report.append(MessageText(kAtAddressKey)).append(Hex4(site.file)).append(":").append(Hex4(site.line));
  }
  return report.append(kLineBreak);
}

bool WantsKeyPrompt(uint16_t key) { return key != 0 && key < kFirstStartUpKey; }

Text KeyPromptText() { return Text(kLineBreak).append(MessageText(kKeyPromptKey)); }

}  // namespace console
