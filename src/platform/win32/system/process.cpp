#include "platform/system/process.h"

#include <windows.h>
// After windows.h, which they need.
#include <shellapi.h>

#include <thread>

#include "platform/system/main_loop.h"
#include "platform/win32/system/system_message.h"
#include "platform/win32/system/wide_text.h"

// Programs are started with CreateProcessW and a command line that the C runtime's rules give
// back as the same words. Only programs proper (.exe, .com) are started with words: the
// command processor, which runs batch files, reads its command line by rules of its own, so
// that words from a page could become commands there. Batch files are documents here, opened
// by the default handler without words.
namespace kru {

namespace {

bool Failed(std::string* error, unsigned long code) {
  if (error != nullptr) *error = win32::SystemMessage(code);
  return false;
}

HANDLE NotStarted(std::string* error, unsigned long code) {
  Failed(error, code);
  return nullptr;
}

bool HasFolder(const std::wstring& path) {
  return path.find_first_of(L"/\\:") != std::wstring::npos;
}

bool IsProgramFile(const std::wstring& path) {
  const std::size_t dot = path.find_last_of(L'.');
  if (dot == std::wstring::npos || path.find_first_of(L"/\\", dot) != std::wstring::npos)
    return false;
  const std::wstring extension = path.substr(dot);
  return ::CompareStringOrdinal(extension.c_str(), -1, L".exe", -1, TRUE) == CSTR_EQUAL ||
         ::CompareStringOrdinal(extension.c_str(), -1, L".com", -1, TRUE) == CSTR_EQUAL;
}

bool IsFile(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A name without a folder, searched in PATH (".exe" added when it has no extension); a path
// as it is. Empty when there is no such file.
std::wstring ResolveProgram(const std::wstring& name) {
  if (HasFolder(name)) return IsFile(name) ? name : std::wstring();
  const DWORD size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
  std::wstring path(size, L'\0');
  path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), size));
  wchar_t found[MAX_PATH];
  const DWORD length = ::SearchPathW(path.c_str(), name.c_str(), L".exe", MAX_PATH, found, nullptr);
  return length > 0 && length < MAX_PATH ? std::wstring(found, length) : std::wstring();
}

// One word as CommandLineToArgvW and the C runtime read it back: quoted when it has blanks or
// quotes, a quote escaped, backslashes doubled before a quote.
std::wstring Quoted(const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) return word;
  std::wstring result = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    result.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    result += c;
  }
  result.append(backslashes * 2, L'\\');
  return result + L'"';
}

// Starts argv as a program; the process handle, or nullptr with `error`.
HANDLE Start(const std::vector<std::string>& argv, std::string* error) {
  if (argv.empty()) return NotStarted(error, ERROR_FILE_NOT_FOUND);
  const std::wstring program = ResolveProgram(win32::Widen(argv[0]));
  if (program.empty()) return NotStarted(error, ERROR_FILE_NOT_FOUND);
  if (!IsProgramFile(program)) return NotStarted(error, ERROR_BAD_EXE_FORMAT);
  std::wstring commandLine = Quoted(program);
  for (std::size_t i = 1; i < argv.size(); ++i) commandLine += L' ' + Quoted(win32::Widen(argv[i]));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &started))
    return NotStarted(error, ::GetLastError());
  ::CloseHandle(started.hThread);
  return started.hProcess;
}

// Runs `then` on the main loop once the process has ended; owns the handle.
void WhenEnded(HANDLE process, std::function<void()> then) {
  std::thread([process, then = std::move(then)]() mutable {
    ::WaitForSingleObject(process, INFINITE);
    ::CloseHandle(process);
    RunOnMainLoop(std::move(then));
  }).detach();
}

}  // namespace

bool ParseParameters(const std::string& params, std::vector<std::string>& argv) {
  argv.clear();
  if (params.find_first_not_of(" \t\n\v\f\r") == std::string::npos) return true;
  // The first word of a command line is read by rules of its own: a stand-in takes its place.
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW((L"x " + win32::Widen(params)).c_str(), &count);
  if (words == nullptr) return false;
  for (int i = 1; i < count; ++i) argv.push_back(win32::Narrow(words[i]));
  ::LocalFree(words);
  return true;
}

bool SpawnDetached(const std::vector<std::string>& argv, std::string* error) {
  const HANDLE process = Start(argv, error);
  if (process == nullptr) return false;
  ::CloseHandle(process);
  return true;
}

bool SpawnWatched(const std::vector<std::string>& argv, std::function<void()> ended) {
  if (argv.empty() || !HasFolder(win32::Widen(argv[0]))) return false;
  const HANDLE process = Start(argv, nullptr);
  if (process == nullptr) return false;
  WhenEnded(process, std::move(ended));
  return true;
}

bool IsRunnableProgram(const std::string& path) {
  const std::wstring name = win32::Widen(path);
  if (name.empty()) return false;
  if (!HasFolder(name) && IsFile(name)) return false;
  const std::wstring program = ResolveProgram(name);
  return !program.empty() && IsProgramFile(program);
}

bool OpenWithDefaultHandler(const std::string& pathOrUrl, std::string* error) {
  const std::wstring target = win32::Widen(pathOrUrl);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = target.c_str();
  info.nShow = SW_SHOWNORMAL;
  return ::ShellExecuteExW(&info) || Failed(error, ::GetLastError());
}

namespace {

// Waits for `process` while `iterate` runs, and closes it.
long long WaitIterating(HANDLE process, const std::function<void()>& iterate,
                        const std::function<bool()>& stop, long long stillActive) {
  // A copy of the handle wakes the main loop when the program ends, so that `iterate` returns.
  HANDLE watched = nullptr;
  if (::DuplicateHandle(::GetCurrentProcess(), process, ::GetCurrentProcess(), &watched,
                        SYNCHRONIZE, FALSE, 0))
    WhenEnded(watched, [] {});
  while (::WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
    if (stop()) {
      ::CloseHandle(process);
      return stillActive;
    }
    iterate();
  }
  DWORD code = 0;
  const bool known = ::GetExitCodeProcess(process, &code);
  ::CloseHandle(process);
  return known ? static_cast<long long>(code) : -1;
}

}  // namespace

long long RunAndWait(const std::vector<std::string>& argv, const std::function<void()>& iterate,
                     const std::function<bool()>& stop, long long stillActive) {
  const HANDLE process = Start(argv, nullptr);
  if (process == nullptr) return -1;
  return WaitIterating(process, iterate, stop, stillActive);
}

// The "runas" verb: the system asks the user (User Account Control) and starts the program
// with the parameter text as its command line.
long long RunElevatedAndWait(const std::string& path, const std::string& params,
                             const std::function<void()>& iterate,
                             const std::function<bool()>& stop, long long stillActive) {
  if (path.empty()) return -1;
  const std::wstring file = win32::Widen(path);
  const std::wstring parameters = win32::Widen(params);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"runas";
  info.lpFile = file.c_str();
  info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!::ShellExecuteExW(&info) || info.hProcess == nullptr) return -1;
  return WaitIterating(info.hProcess, iterate, stop, stillActive);
}

}  // namespace kru
