// The Windows core tests: every registered test, or those whose names contain the first
// argument. Exit code 0 when all pass. "--child <what> ..." runs one of the helper modes that
// tests start as a separate process (child_modes.cpp).
#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/system/folder_tree.h"
#include "platform/system/own_process.h"
#include "platform/win32/system/wide_text.h"
#include "tests/windows/core/check.h"
#include "tests/windows/core/child_modes.h"

namespace kru::test {
namespace {

struct TTest {
  const char* Name;
  TTestFunction Function;
};

std::vector<TTest>& Tests() {
  static std::vector<TTest> tests;
  return tests;
}

int g_failures = 0;
std::filesystem::path g_work;

}  // namespace

bool Register(const char* name, TTestFunction function) {
  Tests().push_back({name, function});
  return true;
}

void Fail(const char* file, int line, const std::string& what) {
  ++g_failures;
  std::fprintf(stderr, "  %s:%d: %s\n", std::filesystem::path(file).filename().string().c_str(),
               line, what.c_str());
}

std::filesystem::path WorkFolder() {
  return g_work;
}

}  // namespace kru::test

int main() {
  using namespace kru;
  const std::vector<std::string> args = OwnCommandLine();
  if (args.size() >= 3 && args[1] == "--child") return test::RunChildMode(args);
  const std::string filter = args.size() >= 2 ? args[1] : "";

  // The tests work in a folder of their own under the temporary folder, with a non-ASCII
  // name so that every path they use has one.
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
  const std::filesystem::path root =
      std::filesystem::path(std::wstring(temp, length)) /
      win32::Widen("kru-win32-tests-" + std::to_string(::GetCurrentProcessId()) + "-Grüße");

  int failed = 0;
  int run = 0;
  for (const auto& [name, function] : test::Tests()) {
    if (!filter.empty() && std::string(name).find(filter) == std::string::npos) continue;
    ++run;
    test::g_work = root / name;
    std::filesystem::create_directories(test::g_work);
    const int before = test::g_failures;
    std::fprintf(stderr, "[ RUN  ] %s\n", name);
    try {
      function();
    } catch (const test::TStop&) {
    } catch (const std::exception& error) {
      test::Fail(__FILE__, __LINE__, std::string("exception: ") + error.what());
    }
    const bool ok = test::g_failures == before;
    if (!ok) ++failed;
    std::fprintf(stderr, "[ %s ] %s\n", ok ? " OK " : "FAIL", name);
  }
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  std::fprintf(stderr, "%d tests, %d failed\n", run, failed);
  return run > 0 && failed == 0 ? 0 : 1;
}
