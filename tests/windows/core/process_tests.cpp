// The process seen from outside: its path and arguments, the environment it hands on, and
// ending it.
#include <windows.h>

#include <cstdlib>

#include "platform/system/environment.h"
#include "platform/system/native_file.h"
#include "platform/system/own_process.h"
#include "platform/system/process_end.h"
#include "platform/win32/system/wide_text.h"
#include "tests/windows/core/check.h"
#include "tests/windows/core/child_modes.h"
#include "tests/windows/core/test_files.h"

namespace kru::test {
namespace fs = std::filesystem;
namespace {

// Runs a child to its end; its exit code, or -1 when it could not be started.
int RunChild(const std::vector<std::string>& args, const fs::path& exe = {}) {
  PROCESS_INFORMATION process{};
  // When StartChild fails, -1 is returned before any wait or use of the handles.
  if (!StartChild(args, process, exe)) return -1;
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

// Splits at each '\n' and drops any text after the last one: "a\nb\n" gives {"a", "b"}, "a\nb"
// gives {"a"}. A '\r' before a '\n' stays part of the line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

}  // namespace

KRU_TEST(OwnPathAndArgumentsSurviveNonAsciiNamesAndQuoting) {
  // A copy in a folder with a name beyond ASCII, started with arguments that need quoting.
  const fs::path folder = PathIn(WorkFolder(), "Programme ü 日本");
  fs::create_directory(folder);
  const fs::path copy = PathIn(folder, "kopie 😀.exe");
  // CopyFileW with TRUE fails if the target already exists; the copy is made new in this test's
  // own work folder.
  REQUIRE(::CopyFileW(win32::Widen(OwnExecutablePath()).c_str(), copy.c_str(), TRUE) != 0);

  // The arguments have a space, a double quote, a trailing backslash that must not swallow the
  // closing quote, characters beyond U+FFFF, and an empty argument that must come back as its own
  // empty line.
  const std::vector<std::string> args = {
      "plain", "with space", "quote\"inside", "ends with backslash\\", "Grüße 日本 😀", ""};
  const fs::path out = PathIn(WorkFolder(), "echo ä.txt");
  // The echo mode takes the output file first and then the arguments it writes back, one per line.
  std::vector<std::string> childArgs = {"echo", Utf8Of(out)};
  childArgs.insert(childArgs.end(), args.begin(), args.end());
  REQUIRE(RunChild(childArgs, copy) == 0);

  // Expected lines: the copy's own path as argument zero, each argument in order, then "env=" with
  // nothing after it.
  std::vector<std::string> expected = {Utf8Of(copy)};
  expected.insert(expected.end(), args.begin(), args.end());
  expected.push_back("env=");
  const std::vector<std::string> lines = Lines(ReadFile(out));
  // The sizes are compared first and then only the common lines, so a missing or extra line is
  // reported without reading past either vector.
  CHECK_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < std::min(lines.size(), expected.size()); ++i)
    CHECK_EQ(lines[i], expected[i]);
}

KRU_TEST(OwnExecutablePathIsTheRunningFile) {
  std::error_code error;
  const std::string path = OwnExecutablePath(error);
  CHECK(!error);
  const fs::path native(win32::Widen(path));
  CHECK(native.is_absolute());
  CHECK_EQ(Utf8Of(native.filename()), "kru_win32_core_tests.exe");
  const std::optional<TFileInfo> info = FileInfoOf(native);
  CHECK(info.has_value() && info->IsRegular);
}

KRU_TEST(EnvironmentValuesRoundTripAndReachChildren) {
  const std::string values[] = {"plain", "Grüße aus Köln", "日本語", "😀 and more", "a=b;c"};
  const fs::path out = PathIn(WorkFolder(), "env.txt");
  for (const std::string& value : values) {
    SetEnvironmentValue("KRU_TEST_VALUE", value);
    wchar_t buffer[256];
    // A buffer too small makes the length 256 or more; the view is then empty, so the check fails
    // instead of reading beyond the buffer.
    const DWORD length = ::GetEnvironmentVariableW(L"KRU_TEST_VALUE", buffer, 256);
    CHECK_EQ(win32::Narrow(std::wstring_view(buffer, length < 256 ? length : 0)), value);
    // _wgetenv reads the C runtime's copy of the environment, which must show the new value as
    // well.
    const wchar_t* runtimeValue = ::_wgetenv(L"KRU_TEST_VALUE");
    CHECK(runtimeValue != nullptr && win32::Narrow(runtimeValue) == value);
    // The child inherits the environment, so the last line it writes carries the value.
    REQUIRE(RunChild({"echo", Utf8Of(out)}) == 0);
    CHECK_EQ(Lines(ReadFile(out)).back(), "env=" + value);
  }
  RemoveEnvironmentValue("KRU_TEST_VALUE");
  wchar_t buffer[8];
  // 0 from GetEnvironmentVariableW means the variable no longer exists.
  CHECK_EQ(::GetEnvironmentVariableW(L"KRU_TEST_VALUE", buffer, 8), 0ul);
  CHECK(::_wgetenv(L"KRU_TEST_VALUE") == nullptr);
  REQUIRE(RunChild({"echo", Utf8Of(out)}) == 0);
  CHECK_EQ(Lines(ReadFile(out)).back(), "env=");
}

KRU_TEST(EndProcessWithinKillsOnlyWhatDoesNotEnd) {
  struct TCase {
    std::vector<std::string> Args;
    std::chrono::milliseconds Grace;
    DWORD ExitCode;  // 1 when ended by force
  };
  // The grace is far longer than the child that ends needs, and irrelevant to the other.
  const TCase cases[] = {{{"sleep"}, std::chrono::milliseconds(50), 1},
                         {{"exit", "7"}, std::chrono::minutes(5), 7}};
  // "sleep" is still running after 50 ms and so is ended by force, with exit code 1; "exit 7" ends
  // long before five minutes pass and keeps its own code 7.
  for (const TCase& c : cases) {
    PROCESS_INFORMATION process{};
    REQUIRE(StartChild(c.Args, process));
    EndProcessWithin(process.dwProcessId, c.Grace);
    // The wait must end with WAIT_OBJECT_0 within 60 seconds, so the child has ended, on its own
    // or by force.
    CHECK_EQ(::WaitForSingleObject(process.hProcess, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    CHECK_EQ(code, c.ExitCode);
    ::TerminateProcess(process.hProcess, 0);  // in case it still runs
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  // Neither 0 nor the process itself is ended.
  EndProcessWithin(0, std::chrono::milliseconds(0));
  // Ending the current process here would also end the test run, so this call has to return.
  EndProcessWithin(::GetCurrentProcessId(), std::chrono::milliseconds(0));
}

}  // namespace kru::test
