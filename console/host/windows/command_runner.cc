// The interpreter started with CreateProcessW on the same console, with our environment and handles,
// and waited for; meanwhile Ctrl+C belongs to it.
#include <windows.h>

#include <string>

#include "console/host/command_host.h"
#include "console/host/windows/ctrl_bridge.h"
#include "console/run_error.h"
#include "console/wincon/interpreter_line.h"

namespace console {

namespace {

// How long the processes the command left get to be gone before the menu comes back.
constexpr DWORD kLeftoverPatienceMs = 300;
constexpr DWORD kLeftoverStepMs = 10;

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

// The processes the command left running would read the keys typed at the menu, the password among
// them, and draw over it: they are ended with the job. A process that is to outlive the game starts
// itself outside the job (CREATE_BREAKAWAY_FROM_JOB), which the job allows.
HANDLE CommandJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_BREAKAWAY_OK;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

void EndLeftovers(HANDLE job) {
  if (TerminateJobObject(job, 1) == 0) return;
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  for (DWORD waited = 0; waited < kLeftoverPatienceMs; waited += kLeftoverStepMs) {
    if (QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting, nullptr) ==
            0 ||
        accounting.ActiveProcesses == 0) {
      return;
    }
    Sleep(kLeftoverStepMs);
  }
}

// 0 when it ran, else the reason it could not start. The interpreter runs in a job of its own, so that
// what it leaves behind can be told from the processes that were on the console before.
DWORD RunAndWait(std::u16string command) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  auto* line = reinterpret_cast<wchar_t*>(command.data());
  HANDLE job = CommandJob();
  const DWORD flags = job != nullptr ? CREATE_SUSPENDED : 0;
  if (CreateProcessW(nullptr, line, nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup, &process) == 0) {
    const DWORD failure = GetLastError();
    if (job != nullptr) CloseHandle(job);
    return failure;
  }
  if (job != nullptr) {
    AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  if (job != nullptr) {
    EndLeftovers(job);
    CloseHandle(job);
  }
  return 0;
}

bool OutOfMemory(DWORD failure) { return failure == ERROR_NOT_ENOUGH_MEMORY || failure == ERROR_OUTOFMEMORY; }

}  // namespace

// While the console is the command's, a Ctrl+C reaches every process on it: it is the command's.
void SetInterruptsIgnored(bool ignored) { ctrl_bridge::SetInterruptsIgnored(ignored); }

CommandRun RunHandedOver(Console& /*console*/, const Text& command_line) {
  std::u16string command = InterpreterCommandLine(Interpreter(), command_line);
  const DWORD failure = RunAndWait(std::move(command));
  // Nothing is recorded on Windows (system_log.cc), so only the start's outcome is told.
  if (OutOfMemory(failure)) return {CommandOutcome::kOutOfMemory, {}};
  return {failure == 0 ? CommandOutcome::kRan : CommandOutcome::kNotStarted, {}};
}

}  // namespace console
