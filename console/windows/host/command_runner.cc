// The interpreter started with CreateProcessW on the same console, with our environment and handles,
// and waited for; meanwhile Ctrl+C belongs to it.
#include "console/windows/host/command_runner.h"

#include <windows.h>

#include <string>

#include "console/interpreter_line.h"
#include "console/run_error.h"
#include "console/windows/host/ctrl_bridge.h"

namespace console {

namespace {

// The system's block of "NAME=value" entries as one view, its final empty entry left out.
std::optional<std::u16string> InterpreterFromEnvironment() {
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return std::nullopt;
  const auto* units = reinterpret_cast<const char16_t*>(block);
  std::size_t size = 0;
  while (units[size] != u'\0' || units[size + 1] != u'\0') ++size;
  std::optional<std::u16string> value = EnvironmentValue(std::u16string_view(units, size + 1), u"COMSPEC");
  FreeEnvironmentStringsW(block);
  return value;
}

// Without an entry, the system's own interpreter.
std::u16string Interpreter() {
  if (std::optional<std::u16string> named = InterpreterFromEnvironment(); named && !named->empty()) return *named;
  std::wstring directory(MAX_PATH, L'\0');
  const UINT length = GetSystemDirectoryW(directory.data(), static_cast<UINT>(directory.size()));
  directory.resize(length < directory.size() ? length : 0);
  std::u16string path(directory.begin(), directory.end());
  return path + u"\\cmd.exe";
}

// 0 when it ran, else the reason it could not start.
DWORD RunAndWait(std::u16string command) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  auto* line = reinterpret_cast<wchar_t*>(command.data());
  if (CreateProcessW(nullptr, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process) == 0) {
    return GetLastError();
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  return 0;
}

bool OutOfMemory(DWORD failure) { return failure == ERROR_NOT_ENOUGH_MEMORY || failure == ERROR_OUTOFMEMORY; }

}  // namespace

void RunCommand(Console& console, const Text& command_line, CallerLocation where) {
  if (command_line.size() > kMaxCommandLength) RaiseError(ErrorNumber::kIllegalFunctionCall, where);
  std::u16string command = InterpreterCommandLine(Interpreter(), command_line);
  // From before the hand-over to after the take-back the console is in the user's modes, where a
  // Ctrl+C reaches every process on it: it is the command's.
  ctrl_bridge::SetInterruptsIgnored(true);
  console.HandOver();
  const DWORD failure = RunAndWait(std::move(command));
  console.TakeBack();
  ctrl_bridge::SetInterruptsIgnored(false);
  if (OutOfMemory(failure)) RaiseError(ErrorNumber::kOutOfMemory, where);
  if (failure != 0) RaiseError(ErrorNumber::kIllegalFunctionCall, where);
}

}  // namespace console
