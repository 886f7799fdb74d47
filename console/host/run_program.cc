// How a program runs on its console and how it ends, the same on every platform: the one place where
// the program's end is caught. Each platform's host brings its Console and the steps of program_host.h.
#include <chrono>
#include <new>
#include <optional>
#include <thread>

#include "console/cp437.h"
#include "console/error_report.h"
#include "console/host/console.h"
#include "console/host/program_host.h"
#include "console/operator_record.h"
#include "console/run_error.h"

namespace console {

namespace {

// Keys pressed together with the failing action must not answer the prompt.
constexpr std::chrono::milliseconds kPromptPause{200};

// The record cannot change how the program ends.
void Note(const ProgramRecord& record, const std::function<RecordLine()>& line) noexcept {
  if (!record) return;
  try {
    record(line());
  } catch (...) {
    // The line is lost; the end goes on.
  }
}

// The report and the closing steps; the console, if it exists, shows the report over the screen.
int CloseWithError(std::optional<Console>& console, std::string_view module_name, const FatalError& error) {
  const Text report = ReportText(error.key(), module_name, error.site());
  const bool on_screen = console && console->output_is_console();
  if (on_screen) {
    console->screen().Teletype(report);
  } else {
    WriteToStandardOutput(Utf8Of(report));
  }
  if (on_screen && console->input_is_console() && WantsKeyPrompt(error.key())) {
    console->screen().Teletype(KeyPromptText());
    // The pause starts with the prompt on the screen, not held back with it.
    console->screen().ShowChanges();
    std::this_thread::sleep_for(kPromptPause);
    console->FlushTypeAhead();
    console->AwaitKeystroke();
    console->screen().Teletype("\r\n");
  }
  if (console) console->Release();
  return error.status();
}

// The console, or the start-up failure when not even its own data fits.
void StartConsole(std::optional<Console>& console) {
  try {
    console.emplace();
  } catch (const std::bad_alloc&) {
    RaiseFatal(kStartupOutOfMemoryKey);
  }
}

// How a program that ends early ends: noted in the record, then `closing` gives the console back and
// tells the status.
template <typename Closing>
int End(std::optional<Console>& console, const ProgramEnd& end, const ProgramRecord& record,
        const Closing& closing) noexcept {
  Note(record, [&] { return ProgramEndedLine(&end); });
  try {
    return closing();
  } catch (const ProgramEnd& during_close) {
    // The console went away while the report was shown.
    if (console) console->Release();
    return during_close.status();
  } catch (...) {
    return 255;
  }
}

// A fatal error ends with its report, noted at once, not after the report's prompt, which may wait long
// for a key.
int EndWithReport(std::optional<Console>& console, std::string_view module_name, const FatalError& error,
                  const ProgramRecord& record) noexcept {
  Note(record, [&] { return ErrorReportedLine(error.key(), module_name, error.site()); });
  return End(console, error, record, [&] { return CloseWithError(console, module_name, error); });
}

}  // namespace

int RunProgram(std::string_view module_name, const std::function<void(Console&)>& body, const ProgramRecord& record) {
  PrepareProgram(module_name);
  std::optional<Console> console;
  try {
    StartConsole(console);
    body(*console);
    console->Release();
    Note(record, [] { return ProgramEndedLine(nullptr); });
    return 0;
  } catch (const FatalError& error) {
    return EndWithReport(console, module_name, error, record);
  } catch (const ProgramEnd& end) {
    return End(console, end, record, [&] {
      if (console) console->Release();
      return end.status();
    });
  } catch (const std::bad_alloc&) {
    return EndWithReport(console, module_name, FatalError(NumberedKey(ErrorNumber::kOutOfMemory), {}), record);
  } catch (const std::exception&) {
    // Whatever else went wrong ends through the same report, as an internal error.
    return EndWithReport(console, module_name, FatalError(NumberedKey(ErrorNumber::kInternalError), {}), record);
  }
}

}  // namespace console
