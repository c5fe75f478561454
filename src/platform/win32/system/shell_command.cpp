#include "platform/system/shell_command.h"

#include <windows.h>

#include <string_view>

#include "platform/win32/system/wide_text.h"

// The shell is the command processor (%ComSpec%, cmd.exe). The command and what it starts
// run in a job of their own, so that a command over the limit ends with everything it started
// (on Linux they end when their output is closed); nor do they open a console window.
namespace kru {

namespace {

class THandle {
 public:
  explicit THandle(HANDLE handle = nullptr) : FHandle(handle) {}
  ~THandle() {
    if (FHandle != nullptr && FHandle != INVALID_HANDLE_VALUE) ::CloseHandle(FHandle);
  }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  HANDLE Get() const { return FHandle; }
  HANDLE* Put() { return &FHandle; }

 private:
  HANDLE FHandle;
};

std::wstring CommandProcessor() {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetEnvironmentVariableW(L"ComSpec", path, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(path, length) : L"cmd.exe";
}

// Starts the command line suspended in `job` with these standard handles (inherited) and
// lets it run; false when it cannot be started.
bool Start(std::wstring commandLine, const std::string& workingDir, HANDLE input, HANDLE output,
           HANDLE job, THandle& process) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  const std::wstring folder = win32::Widen(workingDir);
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &started))
    return false;
  if (job != nullptr) ::AssignProcessToJobObject(job, started.hProcess);
  ::ResumeThread(started.hThread);
  ::CloseHandle(started.hThread);
  *process.Put() = started.hProcess;
  return true;
}

// A job that ends what is in it when its last handle is closed.
HANDLE NewJob() {
  HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

}  // namespace

TShellOutput RunShellCommand(const std::string& command, const std::string& workingDir,
                             std::size_t maxBytes) {
  TShellOutput result;
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  THandle reading, writing;
  if (!::CreatePipe(reading.Put(), writing.Put(), &inheritable, 0)) return result;
  ::SetHandleInformation(reading.Get(), HANDLE_FLAG_INHERIT, 0);
  THandle job(NewJob());
  THandle process;
  // /s: the text after /c is the command as written, quotes and all.
  const std::wstring commandLine =
      L"\"" + CommandProcessor() + L"\" /d /s /c \"" + win32::Widen(command) + L"\"";
  if (!Start(commandLine, workingDir, ::GetStdHandle(STD_INPUT_HANDLE), writing.Get(), job.Get(),
             process))
    return result;
  // Ours closed, the pipe ends when the command and what it started have closed theirs.
  ::CloseHandle(writing.Get());
  *writing.Put() = nullptr;
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (::ReadFile(reading.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    if (bytes.size() + got > maxBytes) {
      result.OverLimit = true;
      ::TerminateJobObject(job.Get(), 1);
      break;
    }
    bytes.append(buffer, got);
  }
  ::WaitForSingleObject(process.Get(), INFINITE);
  if (result.OverLimit) return result;
  // The whole output at once, so that no character is cut at a read boundary.
  result.Text = win32::Narrow(win32::Widen(bytes));
  return result;
}

std::string RunShellCommand(const std::string& command, const std::string& workingDir) {
  return RunShellCommand(command, workingDir, std::string().max_size()).Text;
}

// The system reads the program's name off the command line and searches for it (the
// program's folder, the current one, the system's, then PATH).
int RunAndWaitHidden(const std::string& commandLine) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  THandle nowhere(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                                nullptr));
  THandle process;
  if (!Start(win32::Widen(commandLine), "", nowhere.Get(), nowhere.Get(), nullptr, process))
    return -1;
  DWORD code = 0;
  if (::WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0 ||
      !::GetExitCodeProcess(process.Get(), &code))
    return -1;
  return static_cast<int>(code);
}

}  // namespace kru
